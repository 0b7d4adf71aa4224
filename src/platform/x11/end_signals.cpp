#include <signal.h>

#include <csignal>

#include "platform/platform.h"
#include "platform/x11/x11_state.h"

// A signal that asks us to end does nothing in its handler but note it and wake the
// loop: the forms, the music and the files are the GUI thread's to put away.
namespace zendrel {

namespace {

// The process's: the handler sets it whether or not a display is open.
volatile std::sig_atomic_t g_end_requested = 0;
bool g_end_delivered = false;

void OnEndSignal(int) {
  g_end_requested = 1;
  x11::WakeLoop();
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
  x11::PrepareToPost();
  Watch(SIGTERM, false);
  // A script's background job starts with SIGINT ignored; kill -INT still means end.
  Watch(SIGINT, false);
  Watch(SIGHUP, true);
}

bool platform::EndRequested() { return g_end_requested != 0; }

bool x11::TakeEndRequest() {
  if (g_end_requested == 0 || g_end_delivered) return false;
  g_end_delivered = true;
  return true;
}

sigset_t x11::EndSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&signals, signal_number);
  return signals;
}

}  // namespace zendrel
