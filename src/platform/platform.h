#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The seam between the system and the operating system. One implementation per OS is
// linked in (x11, win32, headless); the system includes only this header. Messages
// cross it as records with Win32's numbers on every OS, so that the system's message
// hook is the same code everywhere.
namespace zendrel::platform {

// An X window id, an HWND, or a headless window number; 0 is no window.
using WindowHandle = std::uint64_t;

struct Point {
  int x = 0;
  int y = 0;
};

// Left, top, right, bottom; right and bottom exclusive.
struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
};

struct ScreenSize {
  int width = 0;
  int height = 0;
};

struct Message {
  WindowHandle window = 0;
  std::uint32_t message = 0;
  std::uintptr_t wparam = 0;
  std::intptr_t lparam = 0;
};

// Message numbers, as Win32 has them.
constexpr std::uint32_t WM_DESTROY = 0x0002;
constexpr std::uint32_t WM_SIZE = 0x0005;
constexpr std::uint32_t WM_ACTIVATE = 0x0006;
constexpr std::uint32_t WM_PAINT = 0x000F;
constexpr std::uint32_t WM_CLOSE = 0x0010;
constexpr std::uint32_t WM_ACTIVATEAPP = 0x001C;
// lParam: the screen's new width in the low word, its height in the high word.
constexpr std::uint32_t WM_DISPLAYCHANGE = 0x007E;
constexpr std::uint32_t WM_NCACTIVATE = 0x0086;
constexpr std::uint32_t WM_KEYDOWN = 0x0100;
constexpr std::uint32_t WM_KEYUP = 0x0101;
constexpr std::uint32_t WM_CHAR = 0x0102;  // wParam: the character's Unicode code point
constexpr std::uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr std::uint32_t WM_SYSKEYUP = 0x0105;
constexpr std::uint32_t WM_TIMER = 0x0113;
constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;
constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
constexpr std::uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr std::uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr std::uint32_t WM_RBUTTONUP = 0x0205;
constexpr std::uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr std::uint32_t WM_MBUTTONUP = 0x0208;
constexpr std::uint32_t WM_MOUSEWHEEL = 0x020A;
// Ours, in the application's range: the system asks the program to end (on X11 a
// SIGTERM, SIGINT or SIGHUP). It comes for window 0.
constexpr std::uint32_t WM_END_FROM_OUTSIDE = 0x8001;

// Virtual-key codes in wParam of the key messages.
constexpr std::uintptr_t VK_BACK = 0x08;
constexpr std::uintptr_t VK_RETURN = 0x0D;
constexpr std::uintptr_t VK_MENU = 0x12;  // Alt
constexpr std::uintptr_t VK_ESCAPE = 0x1B;
constexpr std::uintptr_t VK_SPACE = 0x20;
constexpr std::uintptr_t VK_F10 = 0x79;

// lParam of the mouse messages: x in the low word, y in the high word.
constexpr std::intptr_t MakePointParam(int x, int y) {
  return static_cast<std::intptr_t>((static_cast<std::uint32_t>(y & 0xFFFF) << 16) |
                                    static_cast<std::uint32_t>(x & 0xFFFF));
}
// The signed x and y of a mouse message's lParam, as GET_X_LPARAM and GET_Y_LPARAM read
// them: a point left of or above the window is negative.
constexpr int PointParamX(std::intptr_t lparam) { return static_cast<std::int16_t>(lparam & 0xFFFF); }
constexpr int PointParamY(std::intptr_t lparam) {
  return static_cast<std::int16_t>((lparam >> 16) & 0xFFFF);
}
// The unsigned low and high words, as LOWORD and HIWORD read them (WM_SIZE's sizes).
constexpr int LowWord(std::intptr_t value) { return static_cast<int>(value & 0xFFFF); }
constexpr int HighWord(std::intptr_t value) { return static_cast<int>((value >> 16) & 0xFFFF); }

// ---- Display -------------------------------------------------------------------

// Connects to the display. False, with a one-line reason, when there is none or it
// refuses the connection. Every other display call needs a connection.
bool OpenDisplay(std::string& reason);

// Frees everything made on the display and closes the connection. Every window of ours
// is destroyed first.
void CloseDisplay();

// What must not be left behind when the program ends at once, without putting its forms
// away: the connection to the display is lost under it (exit code 1), or a request to end
// from outside has not been carried out within half a second, the GUI thread being held
// by a display that neither answers nor reads (exit code 0). It must not use the display,
// and it may run on a thread of its own while the GUI thread is anywhere, in the same
// work included.
void SetAbruptEndAction(void (*action)());

// The primary screen's size in pixels.
ScreenSize GetScreenSize();

// The desktop's colour depth in bits (24 for a 32-bit pixel, 15 for 5-5-5).
int GetColorDepth();

// ---- Windows of our own -----------------------------------------------------------

enum class WindowStyle {
  // Borderless, over everything, covering its bounds; takes the keyboard and the
  // pointer while it is shown.
  kFullScreen,
  // A fixed single border and a title bar with the system menu and a close box.
  kDialog,
};

struct WindowSetup {
  WindowStyle style = WindowStyle::kDialog;
  // Its left and top are where the window starts on the screen, its frame included where
  // the system draws one; its width and height are the client area's.
  Box bounds;
  std::string caption;
};

// Created hidden.
WindowHandle CreateWindow(const WindowSetup& setup);
void DestroyWindow(WindowHandle window);
void SetWindowBounds(WindowHandle window, const Box& bounds);
void SetWindowCaption(WindowHandle window, const std::string& caption);
void SetWindowVisible(WindowHandle window, bool visible);
// Takes the keyboard and the pointer for a lock before any window shows, trying again
// until within_ms have passed; a full-screen window that shows then holds them. False,
// with a one-line reason, when another program kept either. Where the display has no
// grabs (Windows) or locks in its own way, true.
bool HoldInputForLock(int within_ms, std::string& reason);
// Asks for a WM_PAINT of the window; several before it comes make one.
void InvalidateWindow(WindowHandle window);
// A disabled window takes no input from the system: its close box, system menu and keys
// do nothing, and a click does not raise it (a modal form disables the others).
void SetWindowEnabled(WindowHandle window, bool enabled);

// ---- Drawing ----------------------------------------------------------------------

// 24-bit rows, blue, green, red a pixel, row 0 at the top.
struct PixelRows {
  const std::uint8_t* first_row = nullptr;
  std::ptrdiff_t stride = 0;
  int width = 0;
  int height = 0;
};

struct TextFont {
  std::string face;  // e.g. "Arial", "MS Sans Serif"
  int pixel_height = 0;  // character height in pixels
  bool bold = false;
  bool italic = false;
  std::uint8_t red = 0, green = 0, blue = 0;
};

// Between these two, drawing on the window goes to a back buffer that EndPaint shows
// at once, so that a paint made of several draws does not flicker. Outside them,
// drawing goes to the window directly.
void BeginPaint(WindowHandle window);
void EndPaint(WindowHandle window);

// Draws the rows with their top-left pixel at (x, y) of the window's client area,
// clipped to it. Works on foreign windows too (the preview's).
void DrawBitmap(WindowHandle window, int x, int y, const PixelRows& rows);

// 32-bit pixels that the window takes as they are: blue, green and red in the first
// three bytes, the fourth byte as `fourth`, rows stride bytes apart. None when
// first_row is null.
struct LentPixels {
  std::uint8_t* first_row = nullptr;
  std::ptrdiff_t stride = 0;
  std::uint8_t fourth = 0;
};

// Lends such pixels for the width by height rectangle at (x, y) of the window's client
// area, to be filled and then shown by ShowLentPixels, with nothing copied or converted
// on the way. None where the window's pixels are of another kind, the rectangle does not
// lie wholly inside it, or nothing can be lent now: DrawBitmap serves then. A lend takes
// back any earlier one that was not shown.
LentPixels LendPixels(WindowHandle window, int x, int y, int width, int height);
// Puts the lent pixels on the window, if they were lent for it.
void ShowLentPixels(WindowHandle window);

// Draws one line of text, transparent, with its cell's top-left corner at (x, y).
void DrawText(WindowHandle window, const TextFont& font, int x, int y, std::string_view line);

// The width in pixels of one line of text, and the height of a line.
int TextWidth(const TextFont& font, std::string_view line);
int LineHeight(const TextFont& font);

// ---- Message boxes ---------------------------------------------------------------------

// The OS's own modal message box with one OK button, where it has one (false, and
// nothing shown, where the system draws its own). Returns when it has closed.
bool ShowNativeMessageBox(const std::string& text, const std::string& caption, bool error_icon);

// ---- Foreign windows ----------------------------------------------------------------

// Whether the system's screen-saver daemon runs a saver in a window of its own that it
// names on the command line or in $XSCREENSAVER_WINDOW (XScreenSaver). Where it does not,
// those options mean nothing.
bool HostsInDaemonWindows();
// Whether the display has windows of other programs to draw in, as the preview does (on
// Windows and X11). False, with a one-line reason, where it has none (Wayland).
bool DrawsInForeignWindows(std::string& reason);
// Asks that the display opened next be one with such windows where the system offers one
// (X11 beside Wayland): for the preview and the runs that a daemon hosts, whose window is
// another program's. Before OpenDisplay; a back end named on the command line still serves.
void PreferForeignWindows();
// The screen's root window: what a screen-saver daemon's "-root" draws on.
WindowHandle ScreenRootWindow();
// From now on the window's exposures come as WM_PAINT and its size changes as
// WM_SIZE (lParam: width in the low word, height in the high word); when it goes away,
// WM_DESTROY. False when the window is gone.
bool WatchForeignWindow(WindowHandle window);

bool WindowExists(WindowHandle window);
// False once the window is hidden or gone.
bool IsWindowVisible(WindowHandle window);
// The window's rectangle in screen coordinates; false when it is gone.
bool GetWindowRect(WindowHandle window, Box& box);

// ---- Messages and time ----------------------------------------------------------------

// Takes the next message for any of our windows, waiting at most timeout_ms
// (negative: without limit). False when the time ran out first. Every event that has
// arrived is read before the answer; input and other queued messages come first, in
// order, and a window's WM_PAINT only when nothing else waits, one however often the
// window was exposed or invalidated.
bool GetMessage(Message& message, int timeout_ms);

// Queues a message for one of our windows, from any thread; the loop that waits for
// messages wakes for it. Posted messages come in order, before paints.
void PostMessage(const Message& message);

// Milliseconds of a monotonic clock.
std::uint64_t TickCount();
// Returns early once the program has been asked to end from outside.
void Sleep(int milliseconds);

// From now on, the system's requests to end (SIGTERM, SIGINT, SIGHUP on X11) only note
// the request and wake the loop, which then gets one WM_END_FROM_OUTSIDE. A hang-up that
// was ignored when the program started (nohup) stays ignored.
void WatchEndRequests();
// True once such a request has come: for loops that take no messages.
bool EndRequested();

// ---- Cursor -------------------------------------------------------------------------

// Raises (show) or lowers the display counter and returns it; the cursor is hidden
// over our windows while the counter is negative.
int ShowCursor(bool show);
Point GetCursorPos();

// ---- Process --------------------------------------------------------------------------

// The arguments after the program's name: main's, or on Windows the system's command
// line split as the component library splits it (the C runtime's rules differ).
std::vector<std::string> CommandLineArguments(int argc, char** argv);
// Whether a first argument of exactly "--help" or "--version" asks the program about
// itself, as commands on Linux are asked. Windows starts a screen saver with its own
// switches alone: there these are words like any other, and run the saver.
bool AnswersHelpAndVersion();

// When the platform started this process as a helper of its own, runs the helper and
// gives its exit code (or ends the process there); else nothing. On X11 the helpers are
// the password check and the check of the sound output: in a process apart, nothing in
// PAM can end the saver, and the saver maps no sound library for music that stays off.
// main asks before anything else.
std::optional<int> RunHelperProcess(int argc, char** argv);

// Shows the info screen that follows a full-screen run in a process of its own, where the
// platform can: the process that was started (an idle daemon waits for it) then ends when
// the saver closes. That process draws from the generator at random_seed, as this one
// would have. True once it shows the info screen, or is on its way when the program is told
// to end; false, with nothing left running, where it could not (the info screen is then
// this process's to show), and on Windows, where nothing waits for the program.
bool ShowInfoScreenApart(std::uint32_t random_seed);
// In the process that ShowInfoScreenApart started: the generator's state to show the info
// screen from. None in any other process.
std::optional<std::uint32_t> InfoScreenApartRequest();
// In that process: the info screen shows, and the process that started it may end.
void InfoScreenShowsApart();

enum class InstanceLock {
  kAcquired,        // held until the process ends
  kAlreadyRunning,  // another process holds it
  kUnavailable,     // could not be made; run without the guard
};
InstanceLock AcquireInstanceLock(const std::string& name);
// Lets the lock go before the process ends, so that a new run can take it while this one
// finishes; nothing when it is not held.
void ReleaseInstanceLock(const std::string& name);

// The program's file name without its folder.
std::string ExecutableName();

// The user's temp folder, ending in a path separator; empty when there is none.
std::string TempPath();

// Creates the file (or empties it), writes the bytes in one block and closes it; on a
// failure of any of these, a text that says what failed. A link at the path, or a file
// of another user there, is such a failure: the file is neither followed nor changed.
std::string WriteWholeFile(const std::string& path, const void* bytes, std::size_t size);

// Deletes the file; every failure is ignored. Where others can have files in the same
// folder, only the file that WriteWholeFile wrote there in this run is deleted, and only
// while it is still that file: anything else at the path is left alone.
void DeleteFileQuietly(const std::string& path);

// ---- MIDI player -----------------------------------------------------------------------

// A device of the system's MIDI sequencer, opened on one Standard MIDI File, driven as
// MCI drives one. Each command returns 0 or an error code (MciErrorText tells it). A
// command with notify set posts MM_MCINOTIFY to the window when it completes: wParam
// the outcome, lParam the device. A play completes when it reaches the end of the piece
// (successful), when a stop or a play without notify ends it first (aborted), or when a
// later command with notify takes its place (superseded).
using MciDevice = std::uint32_t;  // 0 is none

constexpr std::uint32_t MM_MCINOTIFY = 0x03B9;
constexpr std::uintptr_t MCI_NOTIFY_SUCCESSFUL = 0x0001;
constexpr std::uintptr_t MCI_NOTIFY_SUPERSEDED = 0x0002;
constexpr std::uintptr_t MCI_NOTIFY_ABORTED = 0x0004;
constexpr std::uintptr_t MCI_NOTIFY_FAILURE = 0x0008;

// Codes of our own for what can fail here, as MCI numbers its errors.
constexpr std::uint32_t MCIERR_INVALID_DEVICE_ID = 257;
constexpr std::uint32_t MCIERR_FILE_NOT_FOUND = 275;
constexpr std::uint32_t MCIERR_INVALID_FILE = 296;
// A play while another device of the user's plays: the port is taken.
constexpr std::uint32_t MCIERR_SEQ_PORT_INUSE = 337;
constexpr std::uint32_t MCIERR_NO_SOUND_FONT = 512 + 1;
constexpr std::uint32_t MCIERR_NO_AUDIO_OUTPUT = 512 + 2;

std::uint32_t MciOpen(const std::string& element, WindowHandle window, bool notify,
                      MciDevice& device);
std::uint32_t MciClose(MciDevice device);
std::uint32_t MciIsPlaying(MciDevice device, bool& playing);
// Whether the position is the length: a play has reached the end of the piece.
std::uint32_t MciAtEnd(MciDevice device, bool& at_end);
std::uint32_t MciSeekToStart(MciDevice device);
// Plays from the position to the end.
std::uint32_t MciPlay(MciDevice device, WindowHandle window, bool notify);
std::uint32_t MciStop(MciDevice device, WindowHandle window, bool notify);
// A readable text for an error code, naming what failed.
std::string MciErrorText(std::uint32_t error);

// ---- Settings file --------------------------------------------------------------------

// The profile functions of the system's settings file, named as Windows names it
// ("control.ini"). The value of key in section, or default_value when the file, the
// section or the key is missing.
std::string GetProfileString(const std::string& file, const std::string& section,
                             const std::string& key, const std::string& default_value);
// Stores value under key in section, keeping everything else in the file as it was.
// False when the file could not be written; it then keeps its old contents.
bool WriteProfileString(const std::string& file, const std::string& section,
                        const std::string& key, const std::string& value);

// ---- The desktop ------------------------------------------------------------------------

// Opens the address with the desktop's default program for it (a browser for a web
// page), as the default action; nothing is reported when none opens.
void ShellOpen(WindowHandle owner, const std::string& address);

// ---- Screen-saver password -----------------------------------------------------------

enum class PasswordSetting {
  kNoKey,       // the settings that would say are not there at all
  kUnreadable,  // the value is missing or not a 32-bit integer
  kOff,
  kOn,
};
PasswordSetting ReadPasswordSetting();

// Whether the OS asks for the password with a dialog of its own (VerifyPassword). Where
// it has none, the system asks with its own prompt and checks with StartPasswordCheck.
bool HasPasswordDialog();

// The OS's own question over the saver window; waits for the answer: true when it was
// right. Only where HasPasswordDialog. May throw; the caller then lets the window close.
bool VerifyPassword(WindowHandle saver_window);

// The login name of the user running the program, whose password is checked.
std::string PasswordUserName();

// kAccountRefused: the password was right, but the system does not let the account in now.
enum class PasswordVerdict : std::uintptr_t { kAccepted, kRefused, kAccountRefused, kError };

// The longest password, in bytes, that a check takes.
constexpr std::size_t kMaxPasswordSize = 1024;

// Posted when a check ends: wParam the PasswordVerdict, lParam the check's number.
constexpr std::uint32_t WM_PASSWORDCHECKED = 0x8000 + 0x50;
// Posted while a check runs whenever the system has said something more for the user
// (PasswordCheckMessages): lParam the check's number.
constexpr std::uint32_t WM_PASSWORDNOTE = 0x8000 + 0x51;

// Checks the password of that user without waiting, for the answer or for an earlier
// check: a copy of the size bytes at secret is taken, used and wiped; the caller keeps
// and wipes its own. Checks run one after the other, each once the one before it has
// ended. The end is posted to notify as WM_PASSWORDCHECKED. Returns the check's number.
// Throws when the check cannot start; nothing is posted then.
std::uint32_t StartPasswordCheck(const char* secret, std::size_t size, WindowHandle notify);

// Why the check with that number ended in kError; empty for any other check.
std::string PasswordCheckError(std::uint32_t check);

// What the system has said for the user during the check with that number, in order
// (PAM's information and error texts); empty for any but the check started last.
std::vector<std::string> PasswordCheckMessages(std::uint32_t check);

// Overwrites the bytes with zeros in a way the compiler keeps: for secrets.
void WipeSecret(void* bytes, std::size_t size);

// Memory for a secret, zeroed: kept out of the swap and of core dumps where the OS
// allows it, wiped when it goes. Where the OS refuses to lock it, it is plain memory.
class SecretBuffer {
 public:
  explicit SecretBuffer(std::size_t size);
  ~SecretBuffer();
  SecretBuffer(const SecretBuffer&) = delete;
  SecretBuffer& operator=(const SecretBuffer&) = delete;

  char* data() { return bytes_; }
  const char* data() const { return bytes_; }
  std::size_t size() const { return size_; }

 private:
  std::size_t size_;
  char* bytes_;
};

// From now on the process holds secrets: no core dump of it is written and no other
// process of the user may read its memory. Called once the password is on; for good.
void GuardSecrets();

// The system's password-change service, where the OS has one.
class PasswordChangeService {
 public:
  virtual ~PasswordChangeService() = default;
  // Whether the service shows a dialog over a parent window that the command line names.
  virtual bool NeedsParentWindow() const { return true; }
  virtual void ChangePassword(std::intptr_t parent_window) = 0;
};
// Null when the OS has no such service.
std::unique_ptr<PasswordChangeService> OpenPasswordChangeService();

}  // namespace zendrel::platform
