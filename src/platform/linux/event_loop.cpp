#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

#include "platform/display_driver.h"
#include "platform/linux/linux_os.h"
#include "platform/message_queue.h"
#include "platform/platform.h"

// The loop's half that no display system has a part in: what is posted from any thread,
// the requests to end, and the queue that the display driver fills.
namespace zendrel {

namespace {

using platform::Message;

// The program's, whether or not a display is open: GetMessage without one still brings
// what was posted.
platform::MessageQueue g_queue;

// Messages posted from any thread, and the pipe that wakes the loop's wait for them;
// threads and a signal handler post whether or not a display is open.
struct Posted {
  std::mutex lock;
  std::deque<Message> messages;
  int wake_read = -1, wake_write = -1;
  // Set with every wake, so that a loop step with nothing posted costs no system call;
  // lock-free, as a signal handler sets it too.
  std::atomic<bool> woken{false};
};
Posted g_posted;
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler sets it");

// Made once, before any other thread can post.
void MakeWakePipe() {
  if (g_posted.wake_read >= 0) return;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
  g_posted.wake_read = ends[0];
  g_posted.wake_write = ends[1];
}

// The wake's byte can reach the pipe after the flag was taken: a pipe the wait saw
// readable is drained too, or it would end every later wait at once.
void TakePosted(bool pipe_readable) {
  if (!g_posted.woken.exchange(false) && !pipe_readable) return;
  char drained[64];
  while (g_posted.wake_read >= 0 && read(g_posted.wake_read, drained, sizeof drained) > 0) {
  }
  std::deque<Message> taken;
  {
    std::lock_guard<std::mutex> hold(g_posted.lock);
    taken.swap(g_posted.messages);
  }
  // The sequencer's own messages are its business; what it makes of them is posted anew.
  for (const Message& message : taken) {
    if (!linux_os::HandleSequencerMessage(message)) g_queue.Push(message);
  }
  if (linux_os::TakeEndRequest()) g_queue.Push(Message{0, platform::WM_END_FROM_OUTSIDE, 0, 0});
}

}  // namespace

void linux_os::PrepareToPost() { MakeWakePipe(); }

void linux_os::WakeLoop() {
  g_posted.woken.store(true);
  if (g_posted.wake_write >= 0) {
    const char wake = 1;
    [[maybe_unused]] const ssize_t ignored = write(g_posted.wake_write, &wake, 1);
  }
}

void platform::PostMessage(const Message& message) {
  MakeWakePipe();
  {
    std::lock_guard<std::mutex> hold(g_posted.lock);
    g_posted.messages.push_back(message);
  }
  linux_os::WakeLoop();
}

// Only the latest position of a run of moves counts, as with Windows' WM_MOUSEMOVE.
void platform::QueueMessage(const Message& message) {
  Message* last = g_queue.Last();
  if (message.message == WM_MOUSEMOVE && last && last->message == WM_MOUSEMOVE &&
      last->window == message.window && last->wparam == message.wparam) {
    *last = message;
    return;
  }
  g_queue.Push(message);
}

void platform::QueuePaint(WindowHandle window) { g_queue.PushPaint(window); }

void platform::DropQueuedMessages(WindowHandle window) { g_queue.Drop(window); }

void platform::DropAllQueuedMessages() {
  g_queue.Clear();
  std::lock_guard<std::mutex> hold(g_posted.lock);
  g_posted.messages.clear();
}

bool platform::GetMessage(Message& message, int timeout_ms) {
  const DisplayDriver& driver = ActiveDisplayDriver();
  const std::uint64_t deadline = TickCount() + static_cast<std::uint64_t>(std::max(timeout_ms, 0));
  bool pipe_readable = false;
  for (;;) {
    // Chores of the display's (grabs still to be taken, a saver to be raised again) have
    // their own moments.
    const std::uint64_t chore = driver.do_chores(TickCount());
    TakePosted(pipe_readable);
    driver.read_arrived_events();
    if (g_queue.Take(message)) return true;
    const std::uint64_t now = TickCount();
    if (timeout_ms >= 0 && now >= deadline) return false;
    std::uint64_t until = timeout_ms >= 0 ? deadline : UINT64_MAX;
    if (chore != 0) until = std::min(until, chore);
    const int wait = until == UINT64_MAX ? -1 : static_cast<int>(until > now ? until - now : 0);
    pollfd sources[2] = {{g_posted.wake_read, POLLIN, 0}, {driver.prepare_wait(), POLLIN, 0}};
    if (sources[0].fd < 0 && sources[1].fd < 0) {
      if (timeout_ms > 0) Sleep(static_cast<int>(deadline - now));
      return false;
    }
    // A failed wait, a signal's among them, says nothing about the connection.
    const int woken = poll(sources, 2, wait);
    pipe_readable = woken > 0 && sources[0].revents != 0;
    driver.finish_wait(woken > 0 && sources[1].revents != 0);
  }
}

}  // namespace zendrel
