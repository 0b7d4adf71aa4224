#pragma once

#include "platform/win32/win32_api.h"

#include <string>
#include <string_view>

// What the Windows files of the platform share: our window class and windows, the
// message queue that the window procedure feeds, and where drawing on a window goes.
namespace zendrel::win32 {

inline HWND ToHwnd(platform::WindowHandle window) {
  return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window));
}
inline platform::WindowHandle ToHandle(HWND window) {
  return static_cast<platform::WindowHandle>(reinterpret_cast<std::uintptr_t>(window));
}

// The class of our windows and of the black covers over the other monitors.
constexpr const wchar_t* kWindowClass = L"ZendrelSaverWindow";
constexpr const wchar_t* kCoverClass = L"ZendrelSaverCover";
HINSTANCE Instance();
LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK CoverProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

struct OwnWindow {
  platform::WindowStyle style = platform::WindowStyle::kDialog;
  bool visible = false;
};
// Null when the window is not one of ours.
OwnWindow* FindOwnWindow(HWND window);
// Our full-screen window while it shows, else null.
HWND ShownFullScreen();
// What a window of ours shows where nothing has been drawn yet.
COLORREF BackgroundOf(HWND window);
void DestroyAllWindows();

// The records that GetMessage gives, fed by the message pump and the window procedure.
void QueueMessage(const platform::Message& message);
// Queues a WM_PAINT unless one is already waiting for the window.
void QueuePaint(HWND window);
// Drops the waiting records of a window that goes away.
void DropMessages(HWND window);
// Wakes the loop's wait; from any thread.
void WakeLoop();
HANDLE WakeEvent();
void ReleaseMessages();

// Asks the program to end, from any thread: the loop gets one WM_END_FROM_OUTSIDE.
void RequestEnd();
// True once for a request to end that has come while requests are watched.
bool TakeEndRequest();
// Set once the program has been asked to end; Sleep waits on it.
HANDLE EndEvent();

// MCI opens a file denying writes: closes the devices of ours that hold the file at
// path, so that it can be written or deleted. True when there was one.
bool CloseMciDevicesOn(const std::string& path);

// Black windows over the monitors other than the primary one while our full-screen
// window shows; their input is that window's.
void CoverOtherMonitors(HWND full_screen);
void UncoverOtherMonitors();
bool IsCover(HWND window);
// Makes an input message of a cover the full-screen window's, in its client
// coordinates; false when there is no full-screen window to give it to.
bool RouteCoverMessage(MSG& message);

// A device context for drawing on a window: the back buffer while it is painted, else
// the window's own, given back when this goes.
class DrawingDc {
 public:
  explicit DrawingDc(HWND window);
  ~DrawingDc();
  DrawingDc(const DrawingDc&) = delete;
  DrawingDc& operator=(const DrawingDc&) = delete;
  HDC get() const { return dc_; }

 private:
  HWND window_ = nullptr;
  HDC dc_ = nullptr;
  bool release_ = false;
};
// Frees the back buffer of a window that goes away, without showing it.
void DiscardPaint(HWND window);
void ReleasePaint();
void ReleaseText();

// Our strings are Latin-1: each byte is the UTF-16 unit of the same number.
std::wstring Latin1ToWide(std::string_view latin1);
// The system's text for an error code of GetLastError, without its line break.
std::string SystemErrorText(DWORD error);
// The system folder, ending in a backslash unless empty (when the call fails).
std::string SystemFolder();

}  // namespace zendrel::win32
