#pragma once

#include "platform/win32/win32_api.h"

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/font_cache.h"
#include "platform/message_queue.h"
#include "platform/win32/unique_handle.h"

// What the Windows files of the platform share: the open display's state (our window
// classes and windows, the message queue that the window procedure feeds, the back
// buffers) and where drawing on a window goes.
namespace zendrel::win32 {

// Vista's tilt wheel, the last mouse message: XP sends none, and the XP headers that
// this build uses end their mouse range (WM_MOUSELAST) before it.
constexpr UINT kHorizontalWheel = 0x020E;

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

// Unregisters a window class of ours by its name.
void UnregisterOwnClass(const wchar_t* name);

using UniqueDc = UniqueHandle<HDC, &::DeleteDC>;
using UniqueBitmap = UniqueHandle<HBITMAP, &::DeleteObject>;
using UniqueFont = UniqueHandle<HFONT, &::DeleteObject>;
using UniqueWindow = UniqueHandle<HWND, &::DestroyWindow>;
using RegisteredClass = UniqueHandle<const wchar_t*, &UnregisterOwnClass>;

struct OwnWindow {
  platform::WindowStyle style = platform::WindowStyle::kDialog;
  bool visible = false;
};

struct Messages {
  platform::MessageQueue queue;
  // Records posted from any thread while the display is open; the wake event wakes the
  // loop's wait for them.
  std::mutex lock;
  std::deque<platform::Message> posted;
};

struct Text {
  UniqueDc measuring;  // a screen-compatible DC that only measures, made when first asked
  platform::FontCache<UniqueFont> fonts;
};

// A window's paint, drawn off screen first: a bitmap like the window's, in a DC of its own.
class BackBuffer {
 public:
  BackBuffer(UniqueDc dc, UniqueBitmap bitmap, int width, int height);
  ~BackBuffer();
  BackBuffer(const BackBuffer&) = delete;
  BackBuffer& operator=(const BackBuffer&) = delete;
  HDC dc() const { return dc_.get(); }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  UniqueDc dc_;
  UniqueBitmap bitmap_;
  HGDIOBJ old_bitmap_;  // the DC's own, selected again before the bitmap goes
  int width_, height_;
};

struct Paint {
  std::unordered_map<HWND, BackBuffer> buffers;
  // DIB rows are padded to four bytes; rows that are not are copied here first.
  std::vector<std::uint8_t> aligned;
};

struct Covers {
  HWND full_screen = nullptr;
  std::vector<UniqueWindow> windows;
};

// What the open display holds: made by OpenDisplay, destroyed by CloseDisplay. Our
// windows go first; the members then release themselves, last declared first.
struct DisplayState {
  DisplayState() = default;
  ~DisplayState();
  DisplayState(const DisplayState&) = delete;
  DisplayState& operator=(const DisplayState&) = delete;

  RegisteredClass window_class;
  RegisteredClass cover_class;
  // The file each open MCI device of ours holds, by its full path.
  std::map<platform::MciDevice, std::string> mci_files;
  std::uint32_t password_checks = 0;  // the checks started, each ended at once
  Messages messages;
  Text text;
  Paint paint;
  Covers covers;
  std::unordered_map<HWND, OwnWindow> windows;
};

// Null while the display is closed.
DisplayState* Display();

// Null when the window is not one of ours.
OwnWindow* FindOwnWindow(DisplayState& display, HWND window);
// Our full-screen window while it shows, else null.
HWND ShownFullScreen(const DisplayState& display);
// What a window of ours shows where nothing has been drawn yet.
COLORREF BackgroundOf(DisplayState& display, HWND window);

// The records that GetMessage gives, fed by the message pump and the window procedure.
void QueueMessage(DisplayState& display, const platform::Message& message);
// Queues a WM_PAINT unless one is already waiting for the window.
void QueuePaint(DisplayState& display, HWND window);
// Drops the waiting records of a window that goes away.
void DropMessages(DisplayState& display, HWND window);
// Wakes the loop's wait; from any thread.
void WakeLoop();
HANDLE WakeEvent();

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
void CoverOtherMonitors(DisplayState& display, HWND full_screen);
void UncoverOtherMonitors(DisplayState& display);
bool IsCover(const DisplayState& display, HWND window);
// Makes an input message of a cover the full-screen window's, in its client
// coordinates; false when there is no full-screen window to give it to.
bool RouteCoverMessage(const DisplayState& display, MSG& message);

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
void DiscardPaint(DisplayState& display, HWND window);

// Our strings are Latin-1: each byte is the UTF-16 unit of the same number.
std::wstring Latin1ToWide(std::string_view latin1);
// The system's text for an error code of GetLastError, without its line break.
std::string SystemErrorText(DWORD error);
// The system folder, ending in a backslash unless empty (when the call fails).
std::string SystemFolder();

}  // namespace zendrel::win32
