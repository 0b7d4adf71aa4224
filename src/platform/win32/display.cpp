#include "platform/win32/win32_state.h"

#include <string>

namespace zendrel {

namespace {

bool g_open = false;

bool RegisterClasses() {
  WNDCLASSEXW window{};
  window.cbSize = sizeof window;
  // Double clicks come as WM_LBUTTONDBLCLK, as the forms expect.
  window.style = CS_DBLCLKS;
  window.lpfnWndProc = win32::WindowProcedure;
  window.hInstance = win32::Instance();
  window.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  window.lpszClassName = win32::kWindowClass;
  WNDCLASSEXW cover = window;
  cover.style = 0;
  cover.lpfnWndProc = win32::CoverProcedure;
  cover.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  cover.lpszClassName = win32::kCoverClass;
  if (!RegisterClassExW(&window)) return false;
  if (!RegisterClassExW(&cover)) {
    UnregisterClassW(win32::kWindowClass, win32::Instance());
    return false;
  }
  return true;
}

}  // namespace

HINSTANCE win32::Instance() { return GetModuleHandleW(nullptr); }

bool platform::OpenDisplay(std::string& reason) {
  if (g_open) return true;
  // The pictures are drawn pixel for pixel: no scaling of ours by the desktop.
  SetProcessDPIAware();
  if (!RegisterClasses()) {
    reason = "cannot register the window class: " + win32::SystemErrorText(GetLastError());
    return false;
  }
  g_open = true;
  return true;
}

void platform::CloseDisplay() {
  if (!g_open) return;
  win32::DestroyAllWindows();
  win32::UncoverOtherMonitors();
  win32::ReleasePaint();
  win32::ReleaseText();
  win32::ReleaseMessages();
  UnregisterClassW(win32::kWindowClass, win32::Instance());
  UnregisterClassW(win32::kCoverClass, win32::Instance());
  g_open = false;
}

platform::ScreenSize platform::GetScreenSize() {
  return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

int platform::GetColorDepth() {
  const HWND desktop = GetDesktopWindow();
  const HDC dc = GetWindowDC(desktop);
  if (dc == nullptr) return 0;
  const int bits = GetDeviceCaps(dc, BITSPIXEL);
  ReleaseDC(desktop, dc);
  return bits;
}

}  // namespace zendrel
