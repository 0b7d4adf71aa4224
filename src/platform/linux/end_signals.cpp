#include <poll.h>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "platform/linux/linux_os.h"

// A signal that asks us to end does nothing in its handler but note it and wake the
// loop: the forms, the music and the files are the GUI thread's to put away. That thread
// can be held inside Xlib, though, by a server that neither answers nor reads; a thread
// of ours then ends the program a little later without it.
namespace zendrel {

namespace {

// Well within the second that an end may take, and far beyond the few milliseconds the
// GUI thread needs while the server answers.
constexpr long kGraceMs = 500;

// The process's: the handler sets it whether or not a display is open.
volatile std::sig_atomic_t g_end_requested = 0;
bool g_end_delivered = false;
// Posted by the handler (sem_post is safe there), for the thread that bounds the end.
sem_t g_end_signalled;

void OnEndSignal(int) {
  g_end_requested = 1;
  linux_os::WakeLoop();
  sem_post(&g_end_signalled);
}

// The GUI thread's exit, once it has begun, keeps this thread from acting (EndAbruptly
// returns then); a process that has ended has taken it along.
void* BoundTheEnd(void*) {
  while (sem_wait(&g_end_signalled) != 0) {
    if (errno != EINTR) return nullptr;
  }
  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_nsec += kGraceMs * 1000000;
  deadline.tv_sec += deadline.tv_nsec / 1000000000;
  deadline.tv_nsec %= 1000000000;
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
  linux_os::EndAbruptly(0);
  return nullptr;
}

// Once a process. The thread takes none of the signals: they must cut the GUI thread's
// waits short. Without the thread the ends still come, only unbounded.
void StartBoundingTheEnd() {
  static bool started = false;
  if (started) return;
  started = true;
  if (sem_init(&g_end_signalled, 0, 0) != 0) return;
  linux_os::PrepareAbruptEnd();
  sigset_t ends, before;
  sigemptyset(&ends);
  sigaddset(&ends, SIGTERM);
  sigaddset(&ends, SIGINT);
  sigaddset(&ends, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &ends, &before);
  pthread_t thread;
  if (pthread_create(&thread, nullptr, BoundTheEnd, nullptr) == 0) pthread_detach(thread);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void Watch(int signal_number, bool keep_ignored) {
  struct sigaction action {};
  if (keep_ignored && sigaction(signal_number, nullptr, &action) == 0 &&
      action.sa_handler == SIG_IGN) {
    return;
  }
  action = {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a sleep or a wait that the signal cuts short looks at the flag.
  sigaction(signal_number, &action, nullptr);
}

}  // namespace

void platform::WatchEndRequests() {
  linux_os::PrepareToPost();
  StartBoundingTheEnd();
  Watch(SIGTERM, false);
  // A script's background job starts with SIGINT ignored; kill -INT still means end.
  Watch(SIGINT, false);
  Watch(SIGHUP, true);
}

bool platform::EndRequested() { return g_end_requested != 0; }

bool linux_os::TakeEndRequest() {
  if (g_end_requested == 0 || g_end_delivered) return false;
  g_end_delivered = true;
  return true;
}

sigset_t linux_os::EndSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&signals, signal_number);
  return signals;
}

// The end signals are let in only inside the wait, so that one cannot slip in just before it.
bool linux_os::ReadAnswer(int fd, std::string& reply, int limit_ms) {
  const std::uint64_t deadline = platform::TickCount() + static_cast<std::uint64_t>(limit_ms);
  const sigset_t end_signals = linux_os::EndSignals();
  sigset_t open_mask;
  pthread_sigmask(SIG_BLOCK, &end_signals, &open_mask);
  bool whole = false;
  while (!platform::EndRequested()) {
    const std::uint64_t now = platform::TickCount();
    if (now >= deadline) break;
    const std::uint64_t left = deadline - now;
    const timespec timeout{static_cast<time_t>(left / 1000), static_cast<long>(left % 1000) * 1000000};
    pollfd answer{fd, POLLIN, 0};
    const int ready = ppoll(&answer, 1, &timeout, &open_mask);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[512];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      whole = got == 0;
      break;
    }
    reply.append(buffer, static_cast<std::size_t>(got));
  }
  pthread_sigmask(SIG_SETMASK, &open_mask, nullptr);
  return whole;
}


}  // namespace zendrel
