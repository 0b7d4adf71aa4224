#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "platform/platform.h"
#include "platform/linux/linux_os.h"

// The end that does not wait for the GUI thread to put things away: it may run on
// another thread while the GUI thread is held anywhere, so only one end may ever start,
// and none once the program has begun its own exit.
namespace zendrel {

namespace {

enum Stage : int { kRunning, kEndingAbruptly, kExiting };

std::atomic<int> g_stage{kRunning};
std::atomic<void (*)()> g_action{nullptr};

// Runs before the statics that an abrupt end reads are destroyed (it is registered
// after they were made). One that has begun gets to finish: its _exit comes.
void NoteExit() {
  int stage = kRunning;
  if (g_stage.compare_exchange_strong(stage, kExiting) || stage == kExiting) return;
  for (;;) pause();
}

}  // namespace

void platform::SetAbruptEndAction(void (*action)()) { g_action.store(action); }

void linux_os::PrepareAbruptEnd() {
  static const bool registered = std::atexit(NoteExit) == 0;
  static_cast<void>(registered);
}

void linux_os::EndAbruptly(int exit_code) {
  int stage = kRunning;
  if (!g_stage.compare_exchange_strong(stage, kEndingAbruptly)) {
    if (stage == kExiting) return;
    for (;;) pause();
  }
  if (void (*action)() = g_action.load()) action();
  _exit(exit_code);
}

}  // namespace zendrel
