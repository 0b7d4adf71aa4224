#include "platform/win32/win32_state.h"

// These take window handles from the command line: any of them may be gone or never
// have been, which the calls answer as false.
namespace zendrel {

// Windows starts a saver by its run mode alone: "/s", "/c", "/p HWND", "/a HWND".
bool platform::HostsInDaemonWindows() { return false; }

// The preview's window is the display settings' own.
bool platform::DrawsInForeignWindows(std::string&) { return true; }
void platform::PreferForeignWindows() {}

platform::WindowHandle platform::ScreenRootWindow() { return win32::ToHandle(GetDesktopWindow()); }

// Another process's window sends its messages to its own thread, not to ours: there is
// nothing of its changes that could come to our loop.
bool platform::WatchForeignWindow(WindowHandle) { return false; }

bool platform::WindowExists(WindowHandle window) {
  return window && IsWindow(win32::ToHwnd(window));
}

bool platform::IsWindowVisible(WindowHandle window) {
  return window && ::IsWindowVisible(win32::ToHwnd(window));
}

bool platform::GetWindowRect(WindowHandle window, Box& box) {
  RECT rect{};
  if (!window || !::GetWindowRect(win32::ToHwnd(window), &rect)) return false;
  box = Box{rect.left, rect.top, rect.right, rect.bottom};
  return true;
}

}  // namespace zendrel
