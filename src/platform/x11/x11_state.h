#pragma once

#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>

#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/x11/monitors.h"

// What the X11 files of the platform share: the connection, error trapping, our own
// windows and where drawing on a window goes.
namespace zendrel::x11 {

struct Connection {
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
  // The system's screen (the primary monitor) within the root, and the other monitors.
  MonitorLayout monitors;
};

// Null display until OpenDisplay succeeds.
extern Connection g_x;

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

struct OwnWindow {
  platform::WindowStyle style = platform::WindowStyle::kDialog;
  int left = 0;  // where the system put it, in root coordinates
  int top = 0;
  int width = 0;
  int height = 0;
  unsigned long background = 0;
  bool visible = false;
  bool over_full_screen = false;  // a window shown over our full-screen one stacks itself
};

// Null when the window is not one of ours.
OwnWindow* FindOwnWindow(Window window);
void ForEachOwnWindow(void (*visit)(Window window));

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

// Queues a WM_PAINT unless one is already waiting for the window.
void QueuePaint(Window window);
// What the loop does between messages for the windows: grabs that another client held,
// a full-screen window that another one covered. The moment of the next such chore, or 0.
std::uint64_t DoWindowChores(std::uint64_t now);
// Another client mapped, moved or restacked a window of the root (the events of the
// root while our full-screen window shows).
void NoteForeignStacking(const XEvent& event);
// The server has finished reading a shared-memory put.
void NoteShmCompletion(const XEvent& event);
// Makes what posting needs, before a thread that posts begins.
void PrepareToPost();
// Wakes the loop's wait; safe in a signal handler.
void WakeLoop();
// True once for a request to end from outside that has come.
bool TakeEndRequest();
// Takes a message that the sequencer posted to itself; false for any other.
bool HandleSequencerMessage(const platform::Message& message);
// Drops the queued messages of a window that goes away.
void DropMessages(Window window);

// Black windows over the monitors other than the system's screen while a full-screen
// window of ours shows; their input is that window's.
void CoverOtherMonitors(Window full_screen);
void UncoverOtherMonitors();
// Covers up again over the monitors as they are now, where they are up.
void FollowMonitorsWithCovers();
bool IsCover(Window window);
void ForEachCover(void (*visit)(Window window));
// Makes an input event of a cover the full-screen window's, in its coordinates; false
// for any other event.
bool RouteCoverEvent(XEvent& event);
// The screen changed its size or its monitors: the layout is read again, and the
// covers, where they are up, go over the monitors as they are now.
void NoteScreenChange(XEvent& event);

// Applies the cursor counter's current state to a window of ours.
void ApplyCursor(Window window);

// What each part made on the display, freed before the connection closes.
void ReleasePaint();
void ReleaseImages();
void ReleaseText();
void ReleaseCursor();
void ReleaseColormaps();
void ReleaseMessages();

// Our strings are Latin-1; Xft and _NET_WM_NAME want UTF-8.
void Latin1ToUtf8(std::string_view latin1, std::string& utf8);

}  // namespace zendrel::x11
