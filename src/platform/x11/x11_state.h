#pragma once

#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/font_cache.h"
#include "platform/input_rules.h"
#include "platform/linux/key_text.h"
#include "platform/platform.h"
#include "platform/x11/held.h"
#include "platform/x11/monitors.h"

// What the X11 files of the platform share: the state of the open display, error
// trapping, our own windows and where drawing on a window goes.
namespace zendrel::x11 {

// Closes the display when it goes, after our colormap where we made one.
struct Connection {
  explicit Connection(::Display* opened) : display(opened) {}
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  ::Display* display = nullptr;
  int screen = 0;
  Window root = 0;
  // What our own windows are made with: the default visual, or a TrueColor one of the
  // screen with a colormap of ours where the default has no fixed pixel layout.
  Visual* visual = nullptr;
  int depth = 0;
  Colormap colormap = 0;
  unsigned long black = 0;  // pixels of that visual
  unsigned long white = 0;
  bool shm = false;  // MIT-SHM works for us
  int shm_completion = 0;  // the event type that says the server is done with a put
  int screen_change = 0;  // RandR's event type for a new screen size; 0 without RandR
  Atom wm_protocols = 0;
  Atom wm_delete_window = 0;
  Atom net_wm_name = 0;
  Atom utf8_string = 0;
  Atom net_wm_window_type = 0;
  Atom net_wm_window_type_dialog = 0;
  Atom net_wm_pid = 0;
  // The system's screen (the primary monitor) within the root, and the other monitors.
  MonitorLayout monitors;
};

// Collects the X errors of the requests made while it lives instead of reporting them:
// for calls that can hit a foreign window or one that is gone.
class ErrorTrap {
 public:
  ErrorTrap();
  ~ErrorTrap();
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

  // Waits until the server has answered every request so far. True when none failed.
  bool Finish();
  int error_code() const { return error_code_; }

  // For the error handler: takes the error when it belongs to this trap.
  bool Take(const XErrorEvent& error);

 private:
  unsigned long first_serial_;
  unsigned long synced_ = 0;  // the next request's serial when Finish returned
  int error_code_ = Success;
  ErrorTrap* outer_;
};

// A window of ours. Its handle, the system's, stays what it was when the window was
// made; the X window behind it is made anew when another client destroys it.
struct OwnWindow {
  HeldWindow window;  // the X window that the handle stands for now
  platform::WindowStyle style = platform::WindowStyle::kDialog;
  std::string caption;
  int left = 0;  // where the system put it, in root coordinates
  int top = 0;
  int width = 0;
  int height = 0;
  unsigned long background = 0;
  bool visible = false;
  bool over_full_screen = false;  // a window shown over our full-screen one stacks itself
};

// Null when the handle is not one of ours.
OwnWindow* FindOwnWindow(platform::WindowHandle handle);
// The handle of the window of ours that is the X window now, else 0.
platform::WindowHandle HandleOf(Window window);
// The X window that a handle of ours stands for now; a foreign window is its own.
Window XWindowOf(platform::WindowHandle handle);
void ForEachOwnWindow(void (*visit)(platform::WindowHandle handle));
// Makes the X window of a window of ours anew, as it was, after another client
// destroyed it; it is mapped again by the caller.
void RemakeWindow(platform::WindowHandle handle);

// Where drawing on a window goes: the back buffer while it is painted, else the window.
struct Target {
  Window window = 0;
  Drawable drawable = 0;
  Window root = 0;  // of the window's screen, which may not be ours
  Visual* visual = nullptr;
  int depth = 0;
  Colormap colormap = 0;
  int width = 0;
  int height = 0;
  bool foreign = false;
};

// False when there is no display or a foreign window cannot be asked about.
bool ResolveTarget(Window window, Target& target);
// The GC for drawing on the target's drawable.
GC TargetGc(const Target& target);
// A drawing on a foreign window failed: ask about it again next time.
void ForgetForeignWindow(Window window);
// Frees the back buffer of a window that goes away, without showing it.
void DiscardPaint(Window window);
// Frees what the text drawing made for a drawable that goes away.
void ForgetDrawable(Drawable drawable);

// A foreign window that WatchForeignWindow watches, and what its events become: true
// with a message to queue; paints are queued here.
bool IsWatchedWindow(Window window);
bool TranslateWatchedEvent(const XEvent& event, platform::Message& message);

// What the loop does between messages for the windows: grabs that another client held,
// a full-screen window that another one covered. The moment of the next such chore, or 0.
std::uint64_t DoWindowChores(std::uint64_t now);
// Another client mapped, moved or restacked a window of the root (the events of the
// root while our full-screen window shows).
void NoteForeignStacking(const XEvent& event);

// While our full-screen window shows, it and the windows shown over it hold the
// keyboard and the pointer (the last one shown holds them); those and the covers are
// kept mapped and on top against other clients.
void StartGrab(platform::WindowHandle full_screen);
void HoldOverFullScreen(platform::WindowHandle window);
// A window that hides gives the grabs back to the one under it; the full-screen window
// that hides ends them.
void ReleaseGrab(platform::WindowHandle window);
// Puts our shown windows over every other one in one go: an order that is already right
// changes nothing, so that our own windows do not set each other off.
void RestackOwnWindows();
// Asks the server for both grabs again: after another client's doing, the grab that we
// held may be gone.
void TakeGrabsAgain();
// What another client's unmap, destroy, reparent or covering of a window that we keep up
// asks of us; kNone for any other event, and for one that leaves it as it should be.
enum class KeepUpAnswer { kNone, kMapAgain, kMakeAgain, kBackToRoot, kRestack };
KeepUpAnswer KeepUpAnswerTo(const XEvent& event, Window root);
// Such an event of a window that we keep up is answered: true when it asked for
// something.
bool KeepOwnWindowUp(const XEvent& event);
bool KeepCoverUp(const XEvent& event);
bool HoldInputForLock(int within_ms, std::string& reason);
// The server has finished reading a shared-memory put.
void NoteShmCompletion(const XEvent& event);
// Drops the queued messages of a window that goes away.
void DropMessages(Window window);

// Black windows over the monitors other than the system's screen, and over the other X
// screens of the display, while a full-screen window of ours shows; their input is that
// window's.
void CoverOtherMonitors(platform::WindowHandle full_screen);
void UncoverOtherMonitors();
// Covers up again over the monitors as they are now, where they are up.
void FollowMonitorsWithCovers();
bool IsCover(Window window);
void ForEachCover(void (*visit)(Window window));
// The covers of the screen whose root is given.
void CoversOfScreen(Window root, std::vector<Window>& covers);
// Makes an input event of a cover the full-screen window's, in its coordinates; false
// for any other event.
bool RouteCoverEvent(XEvent& event);
// The screen changed its size or its monitors: the layout is read again, and the
// covers, where they are up, go over the monitors as they are now.
void NoteScreenChange(XEvent& event);

// Applies the cursor counter's current state to a window of ours.
void ApplyCursor(Window window);

// ---- The display calls, as the driver's table holds them ----

bool OpenDisplay(std::string& reason);
void CloseDisplay();
platform::ScreenSize GetScreenSize();
int GetColorDepth();
platform::WindowHandle CreateWindow(const platform::WindowSetup& setup);
void DestroyWindow(platform::WindowHandle window);
void SetWindowBounds(platform::WindowHandle window, const platform::Box& bounds);
void SetWindowCaption(platform::WindowHandle window, const std::string& caption);
void SetWindowVisible(platform::WindowHandle window, bool visible);
void InvalidateWindow(platform::WindowHandle window);
void SetWindowEnabled(platform::WindowHandle window, bool enabled);
void BeginPaint(platform::WindowHandle window);
void EndPaint(platform::WindowHandle window);
void DrawBitmap(platform::WindowHandle window, int x, int y, const platform::PixelRows& rows);
platform::LentPixels LendPixels(platform::WindowHandle window, int x, int y, int width,
                                int height);
void ShowLentPixels(platform::WindowHandle window);
void DrawText(platform::WindowHandle window, const platform::TextFont& font, int x, int y,
              std::string_view line);
int TextWidth(const platform::TextFont& font, std::string_view line);
int LineHeight(const platform::TextFont& font);
platform::WindowHandle ScreenRootWindow();
bool WatchForeignWindow(platform::WindowHandle window);
bool WindowExists(platform::WindowHandle window);
bool IsWindowVisible(platform::WindowHandle window);
bool GetWindowRect(platform::WindowHandle window, platform::Box& box);
// The counter has changed between shown and hidden.
void ApplyCursorCounter(int counter);
platform::Point GetCursorPos();
// The loop's steps (DisplayDriver's hooks).
void ReadArrivedEvents();
int PrepareWait();
void FinishWait(bool readable);
std::uint64_t DoChores(std::uint64_t now);


// ---- What the parts keep while the display is open ----

// A full-screen window of ours that shows holds the keyboard and the pointer; a window
// shown over it while it does takes them over and gives them back when it hides.
struct GrabState {
  // Handles, the full-screen window first; the last one holds the grab.
  std::vector<platform::WindowHandle> holders;
  // As the server last answered; held on the root for a lock before any window shows.
  bool keyboard = false, pointer = false;
  std::uint64_t retry_at = 0;
  bool reported = false;  // that another client holds a grab, said once a run
  std::uint64_t raise_at = 0;
  std::uint64_t raised_at = 0;
};

struct Cover {
  HeldWindow window;
  int screen = 0;
  MonitorRect place;  // in its root's coordinates
};

struct Covers {
  platform::WindowHandle full_screen = 0;
  std::vector<Cover> windows;
};

// What a foreign window is, asked once: the preview draws on one every tick.
struct ForeignWindow {
  Window root;
  Visual* visual;
  int depth;
  Colormap colormap;
  int width, height;
};

// Its drawing state goes before the pixmap.
struct BackBuffer {
  BackBuffer(HeldPixmap made, int width, int height);
  ~BackBuffer();
  BackBuffer(const BackBuffer&) = delete;
  BackBuffer& operator=(const BackBuffer&) = delete;

  HeldPixmap pixmap;
  int width, height;
};

struct PaintState {
  ~PaintState();

  std::unordered_map<Window, ForeignWindow> foreign;
  std::map<std::pair<Window, int>, HeldGc> gcs;  // by root window and depth
  std::unordered_map<Window, BackBuffer> buffers;
};

// Puts on our own visual go through shared segments that grow to the largest piece
// asked for, so that the tile of every tick costs no allocation. The server reads a
// segment after the put request has reached it, so a segment is written again only once
// the server has said it is done with it; a tick never waits for that. The image is
// shaped to each piece it carries, within the segment's bytes.
struct SharedImage {
  SharedImage() = default;
  ~SharedImage() { Free(); }
  SharedImage(const SharedImage&) = delete;
  SharedImage& operator=(const SharedImage&) = delete;
  void Free();

  XImage* image = nullptr;
  XShmSegmentInfo segment{};  // the image points to it, so it never moves
  std::size_t capacity = 0;  // bytes of the segment
  bool busy = false;  // put, and the server has not finished reading it
  std::uint64_t mark = 0;  // the fence's number that follows its put
};

// How the server says how far it has got without a message, which would wake us a
// second time each tick: after each put a one-pixel put sets a one-pixel pixmap in a
// segment of ours to the put's number (mod 256). The server works through our requests
// in order, so a number seen there means every put before it has been read. A copy from
// a pixmap of the numbers did the same at several times the server's cost. A server
// without shared pixmaps sends a completion event for each put instead.
struct Fence {
  Fence() = default;
  ~Fence() { Free(); }
  Fence(const Fence&) = delete;
  Fence& operator=(const Fence&) = delete;
  void Free();

  bool tried = false;
  bool works = false;
  XShmSegmentInfo segment{};
  XImage* image = nullptr;  // the pixel, as it lies in the segment
  Pixmap pixel = 0;
  XImage* number = nullptr;  // the pixel that each fence puts, in our memory
  // Its own, so that neither it nor the windows' GC is validated anew for each fence:
  // the server does that whenever a GC draws on another drawable than the last.
  GC gc = nullptr;
  std::uint64_t sent = 0;  // the last number asked for
};

// The image for puts without shared memory, kept for the visual it was made for and
// shaped, like a segment's, to each piece.
struct PlainImage {
  PlainImage() = default;
  ~PlainImage() { Free(); }
  PlainImage(const PlainImage&) = delete;
  PlainImage& operator=(const PlainImage&) = delete;
  void Free();

  XImage* image = nullptr;
  Visual* visual = nullptr;
  int depth = 0;
  std::size_t capacity = 0;  // bytes of its pixels
};

// A put while the server is still reading the segment goes the plain way.
// The segment while it is lent for a window of ours, until it is shown.
struct LentSegment {
  bool lent = false;
  Target target;
  int x = 0, y = 0, width = 0, height = 0;
};

// Whether our visual's segments take widened rows, and their fourth byte: one answer for
// the connection, learnt at the first lend, so that a screen of other pixels does not ask
// again on every tick.
struct WidenedRows {
  bool known = false;
  bool taken = false;
  std::uint8_t fourth = 0;
};

struct Images {
  Fence fence;
  PlainImage plain;
  SharedImage shared;
  LentSegment lent;
  WidenedRows widened;
};

struct Fonts {
  Fonts() = default;
  ~Fonts();
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;

  platform::FontCache<XftFont*> cache;
};

struct TextState {
  Fonts fonts;
  // Colour cells go with the connection.
  std::unordered_map<std::uint64_t, XftColor> colors;  // by colormap and RGB
  std::unordered_map<Drawable, HeldDraw> draws;
  std::string utf8;  // kept between calls: text is drawn on every paint
};

// The colour cubes of colormaps without a fixed pixel layout, as convert.cpp keeps them.
struct Palettes;
struct PalettesDeleter {
  void operator()(Palettes* palettes) const;
};

// What the back end has while the display is open: made by OpenDisplay, gone with
// CloseDisplay. Members go in reverse order: each part before what it was made with,
// the connection last.
struct Backend {
  explicit Backend(::Display* display) : x(display) {}
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;

  ErrorTrap* trap = nullptr;  // the innermost trap alive, also while the display closes
  Connection x;
  std::unique_ptr<Palettes, PalettesDeleter> palettes;  // made when a colormap needs one
  HeldCursor blank_cursor;
  std::unordered_map<Window, OwnWindow> windows;
  GrabState grab;
  Covers covers;
  TextState text;
  Images images;
  PaintState paint;
  std::unordered_set<Window> watched;  // foreign windows whose events come as messages
  platform::DoubleClickRule clicks;
  // Its compose tables are read as the display opens, not at the first key, whose answer
  // would wait for them.
  linux_os::KeyText key_text;
};

bool DisplayIsOpen();
// Only while the display is open.
Backend& State();

}  // namespace zendrel::x11
