#include "platform/win32/win32_state.h"

#include <vector>

// The monitors other than the primary one show black while our full-screen window
// does, and input there is that window's, as it would be over the window itself.
namespace zendrel {

namespace {

BOOL CALLBACK CollectOther(HMONITOR monitor, HDC, LPRECT, LPARAM others) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (GetMonitorInfoW(monitor, &info) && !(info.dwFlags & MONITORINFOF_PRIMARY)) {
    reinterpret_cast<std::vector<RECT>*>(others)->push_back(info.rcMonitor);
  }
  return TRUE;
}

bool IsMouse(UINT message) {
  return message >= WM_MOUSEFIRST && message <= win32::kHorizontalWheel;
}

}  // namespace

void win32::CoverOtherMonitors(DisplayState& display, HWND full_screen) {
  UncoverOtherMonitors(display);
  display.covers.full_screen = full_screen;
  std::vector<RECT> others;
  EnumDisplayMonitors(nullptr, nullptr, CollectOther, reinterpret_cast<LPARAM>(&others));
  for (const RECT& monitor : others) {
    const HWND cover = CreateWindowExW(
        WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kCoverClass, L"",
        WS_POPUP | WS_VISIBLE, monitor.left, monitor.top, monitor.right - monitor.left,
        monitor.bottom - monitor.top, nullptr, nullptr, Instance(), nullptr);
    if (cover) display.covers.windows.emplace_back(cover);
  }
}

void win32::UncoverOtherMonitors(DisplayState& display) {
  display.covers.windows.clear();
  display.covers.full_screen = nullptr;
}

bool win32::IsCover(const DisplayState& display, HWND window) {
  for (const UniqueWindow& cover : display.covers.windows) {
    if (cover.get() == window) return true;
  }
  return false;
}

// A mouse message's point is the cover's client point; the wheels' is on the screen.
bool win32::RouteCoverMessage(const DisplayState& display, MSG& message) {
  const HWND full_screen = display.covers.full_screen;
  if (full_screen == nullptr || !IsWindow(full_screen)) return false;
  if (IsMouse(message.message) && message.message != WM_MOUSEWHEEL &&
      message.message != win32::kHorizontalWheel) {
    POINT point{static_cast<short>(LOWORD(message.lParam)),
                static_cast<short>(HIWORD(message.lParam))};
    ClientToScreen(message.hwnd, &point);
    ScreenToClient(full_screen, &point);
    message.lParam = static_cast<LPARAM>(platform::MakePointParam(point.x, point.y));
  }
  message.hwnd = full_screen;
  return true;
}

LRESULT CALLBACK win32::CoverProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // A cover never takes the focus from the saver.
  if (message == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace zendrel
