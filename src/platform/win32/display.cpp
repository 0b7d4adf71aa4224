#include "platform/win32/win32_state.h"

#include <memory>
#include <string>
#include <vector>

namespace zendrel {

namespace {

// A plain pointer: the state is still found while it is deleted, as its windows' going
// calls the window procedure.
win32::DisplayState* g_display = nullptr;

bool RegisterClasses(win32::DisplayState& display) {
  WNDCLASSEXW window{};
  window.cbSize = sizeof window;
  // Double clicks come as WM_LBUTTONDBLCLK, as the forms expect.
  window.style = CS_DBLCLKS;
  window.lpfnWndProc = win32::WindowProcedure;
  window.hInstance = win32::Instance();
  window.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  // The program's icon (resource 1) in the title bars and on the taskbar; a program
  // without one, as the tests are, gets the system's.
  window.hIcon = LoadIconW(win32::Instance(), MAKEINTRESOURCEW(1));
  window.hIconSm = static_cast<HICON>(LoadImageW(win32::Instance(), MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                 GetSystemMetrics(SM_CXSMICON),
                                                 GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  window.lpszClassName = win32::kWindowClass;
  WNDCLASSEXW cover = window;
  cover.style = 0;
  cover.lpfnWndProc = win32::CoverProcedure;
  cover.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  cover.lpszClassName = win32::kCoverClass;
  if (!RegisterClassExW(&window)) return false;
  display.window_class.reset(win32::kWindowClass);
  if (!RegisterClassExW(&cover)) return false;
  display.cover_class.reset(win32::kCoverClass);
  return true;
}

// The pictures are drawn pixel for pixel: no scaling of ours by the desktop. Windows
// before Vista scales nothing and lacks the call.
void MakeDpiAware() {
  using SetProcessDpiAware = BOOL(WINAPI*)();
  const HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (user32 == nullptr) return;
  const auto set_aware =
      reinterpret_cast<SetProcessDpiAware>(GetProcAddress(user32, "SetProcessDPIAware"));
  if (set_aware != nullptr) set_aware();
}

}  // namespace

HINSTANCE win32::Instance() { return GetModuleHandleW(nullptr); }

void win32::UnregisterOwnClass(const wchar_t* name) { UnregisterClassW(name, Instance()); }

win32::DisplayState* win32::Display() { return g_display; }

// Each window of ours goes as DestroyWindow takes it away, its covers, back buffer and
// records with it.
win32::DisplayState::~DisplayState() {
  std::vector<HWND> own;
  for (const auto& entry : windows) own.push_back(entry.first);
  for (const HWND window : own) platform::DestroyWindow(ToHandle(window));
}

bool platform::OpenDisplay(std::string& reason) {
  if (g_display) return true;
  MakeDpiAware();
  auto display = std::make_unique<win32::DisplayState>();
  if (!RegisterClasses(*display)) {
    reason = "cannot register the window class: " + win32::SystemErrorText(GetLastError());
    return false;
  }
  g_display = display.release();
  return true;
}

void platform::CloseDisplay() {
  delete g_display;
  g_display = nullptr;
}

// The desktop does not go away under a Windows program, nor does it hold the loop up:
// the session ends the program instead.
void platform::SetAbruptEndAction(void (*)()) {}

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
