#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <deque>
#include <mutex>

#include "platform/message_queue.h"
#include "platform/platform.h"
#include "platform/x11/keys.h"
#include "platform/linux/linux_os.h"
#include "platform/x11/x11_state.h"

namespace zendrel {

namespace {

using platform::Message;

constexpr std::uint32_t kDoubleClickMs = 500;
constexpr int kDoubleClickDistance = 4;
constexpr int kWheelDelta = 120;

// Key-state flags of a mouse message's wParam, as Win32 has them.
constexpr std::uintptr_t MK_LBUTTON = 0x0001;
constexpr std::uintptr_t MK_RBUTTON = 0x0002;
constexpr std::uintptr_t MK_SHIFT = 0x0004;
constexpr std::uintptr_t MK_CONTROL = 0x0008;
constexpr std::uintptr_t MK_MBUTTON = 0x0010;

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

std::uintptr_t MouseKeys(unsigned state) {
  std::uintptr_t keys = 0;
  if (state & Button1Mask) keys |= MK_LBUTTON;
  if (state & Button3Mask) keys |= MK_RBUTTON;
  if (state & ShiftMask) keys |= MK_SHIFT;
  if (state & ControlMask) keys |= MK_CONTROL;
  if (state & Button2Mask) keys |= MK_MBUTTON;
  return keys;
}

unsigned ButtonMask(unsigned button) {
  switch (button) {
    case Button1:
      return Button1Mask;
    case Button2:
      return Button2Mask;
    case Button3:
      return Button3Mask;
    default:
      return 0;
  }
}

bool IsDoubleClick(const XButtonEvent& press) {
  x11::Click& first = x11::State().first_click;
  const bool second = first.window == press.window &&
                      static_cast<std::uint32_t>(press.time - first.time) <= kDoubleClickMs &&
                      std::abs(press.x - first.x) <= kDoubleClickDistance &&
                      std::abs(press.y - first.y) <= kDoubleClickDistance;
  // A third press starts over, as on Windows.
  first = second ? x11::Click{} : x11::Click{press.window, press.time, press.x, press.y};
  return second;
}

bool TranslateKey(const XKeyEvent& key, Message& message) {
  XKeyEvent copy = key;  // XLookupKeysym takes a non-const event
  const std::uintptr_t code = x11::VirtualKeyFor(XLookupKeysym(&copy, 0));
  explicit_bzero(&copy, sizeof copy);
  // F10 alone is the menu key on Windows and comes as a system key there.
  const bool alt = (key.state & Mod1Mask) || code == platform::VK_MENU || code == platform::VK_F10;
  const bool down = key.type == KeyPress;
  message.message = down ? (alt ? platform::WM_SYSKEYDOWN : platform::WM_KEYDOWN)
                         : (alt ? platform::WM_SYSKEYUP : platform::WM_KEYUP);
  message.wparam = code;
  message.lparam = down ? 1 : static_cast<std::intptr_t>(0xC0000001u);
  return true;
}

bool TranslatePress(const XButtonEvent& press, Message& message) {
  if (press.button == Button4 || press.button == Button5) {
    const auto delta =
        static_cast<std::uint16_t>(press.button == Button4 ? kWheelDelta : -kWheelDelta);
    message.message = platform::WM_MOUSEWHEEL;
    message.wparam = (static_cast<std::uintptr_t>(delta) << 16) | MouseKeys(press.state);
    // The wheel's position is on the screen, unlike the other mouse messages'.
    const x11::MonitorLayout& monitors = x11::State().x.monitors;
    message.lparam = platform::MakePointParam(monitors.SystemX(press.x_root),
                                              monitors.SystemY(press.y_root));
    return true;
  }
  switch (press.button) {
    case Button1:
      message.message =
          IsDoubleClick(press) ? platform::WM_LBUTTONDBLCLK : platform::WM_LBUTTONDOWN;
      break;
    case Button2:
      message.message = platform::WM_MBUTTONDOWN;
      break;
    case Button3:
      message.message = platform::WM_RBUTTONDOWN;
      break;
    default:
      return false;
  }
  if (press.button != Button1) x11::State().first_click = x11::Click{};
  message.wparam = MouseKeys(press.state | ButtonMask(press.button));
  message.lparam = platform::MakePointParam(press.x, press.y);
  return true;
}

bool TranslateRelease(const XButtonEvent& release, Message& message) {
  switch (release.button) {
    case Button1:
      message.message = platform::WM_LBUTTONUP;
      break;
    case Button2:
      message.message = platform::WM_MBUTTONUP;
      break;
    case Button3:
      message.message = platform::WM_RBUTTONUP;
      break;
    default:
      return false;  // the wheel's releases
  }
  message.wparam = MouseKeys(release.state & ~ButtonMask(release.button));
  message.lparam = platform::MakePointParam(release.x, release.y);
  return true;
}

// Focus and activation changes never become messages: Windows sends those rather than
// queueing them, and a saver that took them as input would close on its own showing.
bool Translate(XEvent& event, Message& message) {
  if (event.type == MappingNotify) {
    XRefreshKeyboardMapping(&event.xmapping);
    return false;
  }
  const x11::Connection& x = x11::State().x;
  if (x.shm && event.type == x.shm_completion) {
    x11::NoteShmCompletion(event);
    return false;
  }
  if (x.screen_change != 0 && event.type == x.screen_change) {
    x11::NoteScreenChange(event);
    // As Windows tells every top-level window.
    x11::ForEachOwnWindow([](Window window) {
      const platform::ScreenSize screen = platform::GetScreenSize();
      g_queue.Push(Message{window, platform::WM_DISPLAYCHANGE, 0,
                           platform::MakePointParam(screen.width, screen.height)});
    });
    return false;
  }
  if (x11::IsWatchedWindow(event.xany.window)) return x11::TranslateWatchedEvent(event, message);
  if (event.xany.window == x.root) {
    x11::NoteForeignStacking(event);
    return false;
  }
  if (x11::IsCover(event.xany.window) && !x11::RouteCoverEvent(event)) return false;
  const Window window = event.xany.window;
  x11::OwnWindow* own = x11::FindOwnWindow(window);
  if (!own) return false;
  message = Message{window, 0, 0, 0};
  switch (event.type) {
    case Expose:
      if (event.xexpose.count == 0) x11::QueuePaint(window);
      return false;
    case KeyPress:
    case KeyRelease:
      return TranslateKey(event.xkey, message);
    case ButtonPress:
      return TranslatePress(event.xbutton, message);
    case ButtonRelease:
      return TranslateRelease(event.xbutton, message);
    case MotionNotify:
      message.message = platform::WM_MOUSEMOVE;
      message.wparam = MouseKeys(event.xmotion.state);
      message.lparam = platform::MakePointParam(event.xmotion.x, event.xmotion.y);
      return true;
    case ConfigureNotify:
      own->width = event.xconfigure.width;
      own->height = event.xconfigure.height;
      return false;
    case ClientMessage:
      if (event.xclient.message_type != x.wm_protocols || event.xclient.format != 32 ||
          static_cast<Atom>(event.xclient.data.l[0]) != x.wm_delete_window) {
        return false;
      }
      message.message = platform::WM_CLOSE;
      return true;
    default:
      return false;
  }
}

}  // namespace

void x11::DropAllMessages() {
  g_queue.Clear();
  std::lock_guard<std::mutex> hold(g_posted.lock);
  g_posted.messages.clear();
}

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

void x11::QueuePaint(Window window) { g_queue.PushPaint(window); }

void x11::DropMessages(Window window) {
  g_queue.Drop(window);
  Click& first = State().first_click;
  if (first.window == window) first = Click{};
}

namespace {

// Only the latest position of a run of moves counts, as with Windows' WM_MOUSEMOVE.
void Enqueue(const Message& message) {
  Message* last = g_queue.Last();
  if (message.message == platform::WM_MOUSEMOVE && last &&
      last->message == platform::WM_MOUSEMOVE && last->window == message.window &&
      last->wparam == message.wparam) {
    *last = message;
    return;
  }
  g_queue.Push(message);
}

void TranslateAndEnqueue(XEvent& event) {
  Message message;
  if (!Translate(event, message)) return;
  Enqueue(message);
  // A key that types brings WM_CHAR after its WM_KEYDOWN, as TranslateMessage adds it.
  const std::uint32_t typed =
      message.message == platform::WM_KEYDOWN ? x11::CharacterOf(event.xkey) : 0;
  if (typed != 0) Enqueue(Message{message.window, platform::WM_CHAR, typed, message.lparam});
  explicit_bzero(&message, sizeof message);
}

// XPending sends what we asked for and reads what has arrived, also what a round trip
// left in Xlib's queue, where no wait on the connection would see it. Translating an
// event can make requests, and a round trip among them can bring more. Our copy of a
// key's event is wiped: the key may be part of a password.
void ReadArrivedEvents(Display* display) {
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    TranslateAndEnqueue(event);
    if (event.type == KeyPress || event.type == KeyRelease) {
      explicit_bzero(&event, sizeof event);
    }
  }
}

}  // namespace

bool platform::GetMessage(Message& message, int timeout_ms) {
  Display* display = x11::DisplayIsOpen() ? x11::State().x.display : nullptr;
  const std::uint64_t deadline = TickCount() + static_cast<std::uint64_t>(std::max(timeout_ms, 0));
  bool pipe_readable = false;
  for (;;) {
    // Grabs still to be taken and a saver to be raised again have their own moments.
    const std::uint64_t chore = display ? x11::DoWindowChores(TickCount()) : 0;
    TakePosted(pipe_readable);
    if (display) ReadArrivedEvents(display);
    if (g_queue.Take(message)) return true;
    const std::uint64_t now = TickCount();
    if (timeout_ms >= 0 && now >= deadline) return false;
    std::uint64_t until = timeout_ms >= 0 ? deadline : UINT64_MAX;
    if (chore != 0) until = std::min(until, chore);
    const int wait = until == UINT64_MAX ? -1 : static_cast<int>(until > now ? until - now : 0);
    pollfd sources[2] = {{g_posted.wake_read, POLLIN, 0},
                         {display ? ConnectionNumber(display) : -1, POLLIN, 0}};
    if (sources[0].fd < 0 && sources[1].fd < 0) {
      if (timeout_ms > 0) Sleep(static_cast<int>(deadline - now));
      return false;
    }
    // A failed wait, a signal's among them, says nothing about the connection.
    const int woken = poll(sources, 2, wait);
    pipe_readable = woken > 0 && sources[0].revents != 0;
  }
}

}  // namespace zendrel
