#include "platform/win32/win32_state.h"

#include <algorithm>

namespace zendrel {

namespace {

using platform::Box;
using platform::WindowHandle;
using platform::WindowStyle;

constexpr DWORD kFullScreenStyle = WS_POPUP;
constexpr DWORD kFullScreenExStyle = WS_EX_TOPMOST;
// A fixed single border: no sizing frame, no maximise box.
constexpr DWORD kDialogStyle = WS_CAPTION | WS_SYSMENU;
constexpr DWORD kDialogExStyle = 0;

DWORD StyleOf(WindowStyle style) {
  return style == WindowStyle::kFullScreen ? kFullScreenStyle : kDialogStyle;
}
DWORD ExStyleOf(WindowStyle style) {
  return style == WindowStyle::kFullScreen ? kFullScreenExStyle : kDialogExStyle;
}

// The frame starts at the bounds' left and top, and holds a client area of their size.
RECT FrameFor(WindowStyle style, const Box& bounds) {
  // A box whose right lies left of its left, or whose bottom lies above its top, counts as empty
  // rather than negative.
  RECT frame{0, 0, std::max(bounds.right - bounds.left, 0),
             std::max(bounds.bottom - bounds.top, 0)};
  // The client area is laid at 0, 0, so a border moves the frame's left and top below zero, and
  // the shift then puts its outer corner on the bounds' corner. With a frame of, say, 3 at the
  // sides and bottom and 26 on top, bounds 100, 50, 300, 150 give -3, -26, 203, 103 and then 100,
  // 50, 306, 179.
  AdjustWindowRectEx(&frame, StyleOf(style), FALSE, ExStyleOf(style));
  OffsetRect(&frame, bounds.left - frame.left, bounds.top - frame.top);
  return frame;
}

void Activate(HWND window) {
  SetForegroundWindow(window);
  SetActiveWindow(window);
  SetFocus(window);
}

}  // namespace

win32::OwnWindow* win32::FindOwnWindow(DisplayState& display, HWND window) {
  const auto found = display.windows.find(window);
  return found == display.windows.end() ? nullptr : &found->second;
}

HWND win32::ShownFullScreen(const DisplayState& display) {
  for (const auto& [window, own] : display.windows) {
    if (own.style == WindowStyle::kFullScreen && own.visible) return window;
  }
  return nullptr;
}

// A window that is not in the map gets black, like a full-screen one.
COLORREF win32::BackgroundOf(DisplayState& display, HWND window) {
  const OwnWindow* own = FindOwnWindow(display, window);
  return own && own->style == WindowStyle::kDialog ? RGB(255, 255, 255) : RGB(0, 0, 0);
}

WindowHandle platform::CreateWindow(const WindowSetup& setup) {
  win32::DisplayState* display = win32::Display();
  if (display == nullptr) return 0;
  const RECT frame = FrameFor(setup.style, setup.bounds);
  const HWND window = CreateWindowExW(
      ExStyleOf(setup.style), win32::kWindowClass, win32::Latin1ToWide(setup.caption).c_str(),
      StyleOf(setup.style), frame.left, frame.top, frame.right - frame.left,
      frame.bottom - frame.top, nullptr, nullptr, win32::Instance(), nullptr);
  if (window == nullptr) return 0;
  // Recorded as hidden, which it is: neither style has WS_VISIBLE. Messages that CreateWindowExW
  // itself sends arrive before this entry exists.
  display->windows.emplace(window, win32::OwnWindow{setup.style, false});
  return win32::ToHandle(window);
}

void platform::DestroyWindow(WindowHandle handle) {
  win32::DisplayState* display = win32::Display();
  if (display == nullptr) return;
  const HWND window = win32::ToHwnd(handle);
  const auto found = display->windows.find(window);
  if (found == display->windows.end()) return;  // never a foreign one
  if (found->second.style == WindowStyle::kFullScreen && found->second.visible) {
    win32::UncoverOtherMonitors(*display);
  }
  // The entry goes first, so that messages sent during the destruction no longer find the window
  // through FindOwnWindow or ShownFullScreen.
  display->windows.erase(found);
  win32::DiscardPaint(*display, window);
  ::DestroyWindow(window);
  // Last, because the procedure can still queue messages for this window while DestroyWindow runs.
  win32::DropMessages(*display, window);
}

void platform::SetWindowBounds(WindowHandle handle, const Box& bounds) {
  win32::DisplayState* display = win32::Display();
  if (display == nullptr) return;
  const HWND window = win32::ToHwnd(handle);
  const win32::OwnWindow* own = win32::FindOwnWindow(*display, window);
  if (!own) return;
  const RECT frame = FrameFor(own->style, bounds);
  SetWindowPos(window, nullptr, frame.left, frame.top, frame.right - frame.left,
               frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void platform::SetWindowCaption(WindowHandle handle, const std::string& caption) {
  win32::DisplayState* display = win32::Display();
  const HWND window = win32::ToHwnd(handle);
  if (display && win32::FindOwnWindow(*display, window)) {
    SetWindowTextW(window, win32::Latin1ToWide(caption).c_str());
  }
}

// Windows has no grabs: its full-screen window takes the input as it shows.
bool platform::HoldInputForLock(int, std::string&) { return true; }

void platform::SetWindowVisible(WindowHandle handle, bool visible) {
  win32::DisplayState* display = win32::Display();
  if (display == nullptr) return;
  const HWND window = win32::ToHwnd(handle);
  win32::OwnWindow* own = win32::FindOwnWindow(*display, window);
  if (!own) return;
  const bool full_screen = own->style == WindowStyle::kFullScreen;
  if (!visible) {
    if (!own->visible) return;
    own->visible = false;
    if (full_screen) win32::UncoverOtherMonitors(*display);
    ShowWindow(window, SW_HIDE);
    if (!full_screen) {
      // The box may have been made topmost to come over the saver; dropping that here lets its
      // next showing start as an ordinary window.
      SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    return;
  }
  if (own->visible) {
    // HWND_TOP leaves a topmost window topmost, so the choice made when it was shown still stands.
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    Activate(window);
    return;
  }
  // A box shown while the saver shows must come over it, and the saver is topmost.
  const bool over_full_screen = !full_screen && win32::ShownFullScreen(*display) != nullptr;
  // Set before SetWindowPos, which sends messages at once: the procedure then already sees the
  // saver as shown through ShownFullScreen.
  own->visible = true;
  if (full_screen) win32::CoverOtherMonitors(*display, window);
  SetWindowPos(window, full_screen || over_full_screen ? HWND_TOPMOST : HWND_TOP, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  Activate(window);
  win32::QueuePaint(*display, window);
}

void platform::InvalidateWindow(WindowHandle window) {
  win32::DisplayState* display = win32::Display();
  if (display && window) win32::QueuePaint(*display, win32::ToHwnd(window));
}

void platform::SetWindowEnabled(WindowHandle handle, bool enabled) {
  win32::DisplayState* display = win32::Display();
  const HWND window = win32::ToHwnd(handle);
  if (display && win32::FindOwnWindow(*display, window)) EnableWindow(window, enabled);
}

LRESULT CALLBACK win32::WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Windows of our class live only while the display is open.
  DisplayState* display = Display();
  if (display == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  switch (message) {
    case WM_PAINT: {
      // The paint is the loop's to make; until then the window shows its background,
      // as under a box of the system's whose own loop leaves ours waiting, and it is
      // not asked again.
      PAINTSTRUCT paint;
      ::BeginPaint(window, &paint);
      ::EndPaint(window, &paint);
      QueuePaint(*display, window);
      return 0;
    }
    case WM_ERASEBKGND: {
      RECT client;
      GetClientRect(window, &client);
      const HBRUSH brush = CreateSolidBrush(BackgroundOf(*display, window));
      FillRect(reinterpret_cast<HDC>(wparam), &client, brush);
      DeleteObject(brush);
      // Nonzero says the background is done, so BeginPaint does not leave it marked for erasing.
      return 1;
    }
    case WM_CLOSE:
      // The close box: the form decides, the window is not destroyed here.
      QueueMessage(*display, platform::Message{ToHandle(window), WM_CLOSE, 0, 0});
      // DefWindowProcW would destroy the window on this message and leave its entry in the map.
      return 0;
    case MM_MCINOTIFY:
      // Reaches us here only through another loop (a message box's).
      QueueMessage(*display, platform::Message{ToHandle(window), MM_MCINOTIFY, wparam,
                                               static_cast<std::intptr_t>(lparam)});
      return 0;
    case WM_QUERYENDSESSION:
      RequestEnd();
      return TRUE;
    case WM_ENDSESSION:
      // wparam is zero when the session does not end after all, as when another program refused.
      if (wparam) RequestEnd();
      return 0;
    // The low four bits of wparam are the system's own, so they are masked off before comparing:
    // 0xF142 becomes 0xF140, which is SC_SCREENSAVE.
    case WM_SYSCOMMAND:
      // No other saver, and no monitor power-down, over a running one.
      if (ShownFullScreen(*display) != nullptr &&
          ((wparam & 0xFFF0) == SC_SCREENSAVE || (wparam & 0xFFF0) == SC_MONITORPOWER)) {
        return 0;
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace zendrel
