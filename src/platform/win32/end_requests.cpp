#include "platform/win32/win32_state.h"

#include <atomic>

// Logging off, shutting down and a console's Ctrl+C or close only note the request and
// wake the loop: the forms, the music and the files are the GUI thread's to put away.
namespace zendrel {

namespace {

// Process-wide: watched before the display opens, and set from the console's control
// thread; one request is delivered however often the display opens.
std::atomic<bool> g_watching{false};
std::atomic<bool> g_requested{false};
bool g_delivered = false;

HANDLE MakeEndEvent() { return CreateEventW(nullptr, TRUE, FALSE, nullptr); }

// Runs on a thread of its own. For a close, a log-off or a shutdown the system ends the
// process once this returns, so it waits a while for the loop to finish first.
BOOL WINAPI OnConsoleControl(DWORD event) {
  win32::RequestEnd();
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    Sleep(4000);
  }
  return TRUE;
}

}  // namespace

HANDLE win32::EndEvent() {
  static const HANDLE end = MakeEndEvent();
  return end;
}

void win32::RequestEnd() {
  if (!g_watching.load() || g_requested.exchange(true)) return;
  SetEvent(EndEvent());
  WakeLoop();
}

bool win32::TakeEndRequest() {
  if (!g_requested.load() || g_delivered) return false;
  g_delivered = true;
  return true;
}

void platform::WatchEndRequests() {
  // Made here, before another thread can ask for them.
  win32::EndEvent();
  win32::WakeEvent();
  g_watching.store(true);
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

bool platform::EndRequested() { return g_requested.load(); }

}  // namespace zendrel
