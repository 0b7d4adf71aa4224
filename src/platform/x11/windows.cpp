#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/display_driver.h"
#include "platform/linux/fonts.h"
#include "platform/platform.h"
#include "platform/x11/x11_state.h"

namespace zendrel {

namespace {

using platform::Box;
using platform::WindowHandle;
using platform::WindowSetup;
using platform::WindowStyle;

// Visibility changes tell at once that another window covers one of ours.
constexpr long kEventMask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                            ButtonReleaseMask | PointerMotionMask | StructureNotifyMask |
                            VisibilityChangeMask;
// How long a window waits to be mapped.
constexpr std::uint64_t kShowWaitMs = 1000;

// X refuses empty windows.
unsigned Extent(int from, int to) { return static_cast<unsigned>(std::max(to - from, 1)); }

// The system's bounds are relative to its screen, the primary monitor.
Box OnRoot(const Box& bounds) {
  const x11::MonitorLayout& monitors = x11::State().x.monitors;
  return Box{monitors.RootX(bounds.left), monitors.RootY(bounds.top), monitors.RootX(bounds.right),
             monitors.RootY(bounds.bottom)};
}

// Min and max equal keep the border fixed; north-west gravity has a window manager put
// the frame's corner at the bounds' corner, as a form's left and top are its frame's.
void SetPlacementHints(Window window, const Box& bounds) {
  XSizeHints hints{};
  hints.flags = USPosition | USSize | PMinSize | PMaxSize | PWinGravity;
  hints.x = bounds.left;
  hints.y = bounds.top;
  hints.width = hints.min_width = hints.max_width =
      static_cast<int>(Extent(bounds.left, bounds.right));
  hints.height = hints.min_height = hints.max_height =
      static_cast<int>(Extent(bounds.top, bounds.bottom));
  hints.win_gravity = NorthWestGravity;
  XSetWMNormalHints(x11::State().x.display, window, &hints);
}

void SetCaption(Window window, const std::string& caption) {
  const x11::Connection& x = x11::State().x;
  Display* display = x.display;
  // WM_NAME of type STRING is Latin-1, as our strings are.
  XStoreName(display, window, caption.c_str());
  std::string utf8;
  linux_os::Latin1ToUtf8(caption, utf8);
  XChangeProperty(display, window, x.net_wm_name, x.utf8_string, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(utf8.data()),
                  static_cast<int>(utf8.size()));
}

void MakeDialog(Window window, const Box& bounds) {
  const x11::Connection& x = x11::State().x;
  Display* display = x.display;
  SetPlacementHints(window, bounds);
  Atom protocols[] = {x.wm_delete_window};
  XSetWMProtocols(display, window, protocols, 1);
  const Atom type = x.net_wm_window_type_dialog;
  XChangeProperty(display, window, x.net_wm_window_type, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&type), 1);
  XWMHints wm_hints{};
  wm_hints.flags = InputHint | StateHint;
  wm_hints.input = True;
  wm_hints.initial_state = NormalState;
  XSetWMHints(display, window, &wm_hints);
}

// Every window of ours says whose it is, the full-screen one too: compositors and
// desktop tools tell programs apart by it, and by the process, since the info screen
// can be another process's than the saver's.
void SetClass(Window window) {
  const x11::Connection& x = x11::State().x;
  char name[] = "zendrel-saver";
  char class_name[] = "Zendrel-saver";
  XClassHint class_hint{name, class_name};
  XSetClassHint(x.display, window, &class_hint);
  const long process = getpid();
  XChangeProperty(x.display, window, x.net_wm_pid, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&process), 1);
}

bool WaitUntilMapped(Window window) {
  Display* display = x11::State().x.display;
  const std::uint64_t deadline = platform::TickCount() + kShowWaitMs;
  XEvent event;
  while (!XCheckTypedWindowEvent(display, window, MapNotify, &event)) {
    const std::uint64_t now = platform::TickCount();
    if (now >= deadline) return false;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    poll(&connection, 1, static_cast<int>(deadline - now));
  }
  return true;
}

// Over a full-screen window the window manager could stack a managed window under it;
// a window of ours there stacks itself, with the full-screen one.
void SetOverride(Window window, bool override) {
  XSetWindowAttributes attributes{};
  attributes.override_redirect = override ? True : False;
  XChangeWindowAttributes(x11::State().x.display, window, CWOverrideRedirect, &attributes);
}

}  // namespace

x11::OwnWindow* x11::FindOwnWindow(WindowHandle handle) {
  if (!DisplayIsOpen()) return nullptr;
  auto& windows = State().windows;
  const auto found = windows.find(handle);
  return found == windows.end() ? nullptr : &found->second;
}

// Most windows are still the X window that they were made as.
WindowHandle x11::HandleOf(Window window) {
  if (!DisplayIsOpen() || window == 0) return 0;
  const auto& windows = State().windows;
  const auto found = windows.find(window);
  if (found != windows.end() && found->second.window.get() == window) return window;
  for (const auto& [handle, own] : windows) {
    if (own.window.get() == window) return handle;
  }
  return 0;
}

Window x11::XWindowOf(WindowHandle handle) {
  const OwnWindow* own = FindOwnWindow(handle);
  return own ? own->window.get() : static_cast<Window>(handle);
}

void x11::ForEachOwnWindow(void (*visit)(WindowHandle handle)) {
  for (const auto& entry : State().windows) visit(entry.first);
}

namespace {

// An X window for what the system asked for, hidden; 0 when the server refused.
x11::HeldWindow MakeXWindow(WindowStyle style, const Box& bounds, const std::string& caption,
                            bool override) {
  const x11::Connection& x = x11::State().x;
  const bool full_screen = style == WindowStyle::kFullScreen;
  XSetWindowAttributes attributes{};
  attributes.background_pixel = full_screen ? x.black : x.white;
  attributes.border_pixel = x.black;
  attributes.override_redirect = override ? True : False;
  attributes.event_mask = kEventMask;
  attributes.colormap = x.colormap;
  x11::ErrorTrap trap;
  x11::HeldWindow made(
      x.display,
      XCreateWindow(x.display, x.root, bounds.left, bounds.top, Extent(bounds.left, bounds.right),
                    Extent(bounds.top, bounds.bottom), 0, x.depth, InputOutput, x.visual,
                    CWBackPixel | CWBorderPixel | CWOverrideRedirect | CWEventMask | CWColormap,
                    &attributes));
  const Window window = made.get();
  SetCaption(window, caption);
  SetClass(window);
  if (!full_screen) MakeDialog(window, bounds);
  if (!trap.Finish()) {
    std::fprintf(stderr, "%s: could not create a window (X error %d)\n",
                 program_invocation_short_name, trap.error_code());
    return {};
  }
  x11::ApplyCursor(window);
  return made;
}

}  // namespace

WindowHandle x11::CreateWindow(const WindowSetup& request) {
  if (!x11::DisplayIsOpen()) return 0;
  const x11::Connection& x = x11::State().x;
  const bool full_screen = request.style == WindowStyle::kFullScreen;
  const Box bounds = OnRoot(request.bounds);
  x11::HeldWindow made = MakeXWindow(request.style, bounds, request.caption, full_screen);
  if (!made) return 0;
  const Window window = made.get();
  x11::OwnWindow own;
  own.window = std::move(made);
  own.style = request.style;
  own.caption = request.caption;
  own.left = bounds.left;
  own.top = bounds.top;
  own.width = static_cast<int>(Extent(bounds.left, bounds.right));
  own.height = static_cast<int>(Extent(bounds.top, bounds.bottom));
  own.background = full_screen ? x.black : x.white;
  x11::State().windows.emplace(window, std::move(own));
  return window;
}

// The handle keeps its queued messages and its back buffer; the picture is painted anew.
void x11::RemakeWindow(WindowHandle handle) {
  OwnWindow* own = FindOwnWindow(handle);
  if (!own) return;
  const Box bounds{own->left, own->top, own->left + own->width, own->top + own->height};
  HeldWindow made = MakeXWindow(own->style, bounds, own->caption,
                                own->style == WindowStyle::kFullScreen || own->over_full_screen);
  if (!made) return;
  const Window gone = own->window.get();
  {
    // What went with the window cannot be freed again.
    ErrorTrap trap;
    ForgetDrawable(gone);
    own->window = std::move(made);
  }
  platform::QueuePaint(handle);
}

void x11::DestroyWindow(WindowHandle handle) {
  if (!x11::DisplayIsOpen()) return;
  auto& windows = x11::State().windows;
  const auto found = windows.find(handle);
  if (found == windows.end()) return;  // never a foreign one
  x11::ReleaseGrab(handle);
  x11::DiscardPaint(handle);
  x11::ForgetDrawable(found->second.window.get());
  x11::DropMessages(handle);
  windows.erase(found);
  XFlush(x11::State().x.display);
}

void x11::SetWindowBounds(WindowHandle handle, const Box& system_bounds) {
  x11::OwnWindow* own = x11::FindOwnWindow(handle);
  if (!own) return;
  const Window window = own->window.get();
  const Box bounds = OnRoot(system_bounds);
  // The window manager holds a dialog to its old size unless the hints move first.
  if (own->style == WindowStyle::kDialog) SetPlacementHints(window, bounds);
  own->left = bounds.left;
  own->top = bounds.top;
  own->width = static_cast<int>(Extent(bounds.left, bounds.right));
  own->height = static_cast<int>(Extent(bounds.top, bounds.bottom));
  XMoveResizeWindow(x11::State().x.display, window, bounds.left, bounds.top,
                    static_cast<unsigned>(own->width), static_cast<unsigned>(own->height));
  XFlush(x11::State().x.display);
}

void x11::SetWindowCaption(WindowHandle handle, const std::string& caption) {
  x11::OwnWindow* own = x11::FindOwnWindow(handle);
  if (!own) return;
  own->caption = caption;
  SetCaption(own->window.get(), caption);
  XFlush(x11::State().x.display);
}

void x11::SetWindowVisible(WindowHandle handle, bool visible) {
  x11::OwnWindow* own = x11::FindOwnWindow(handle);
  if (!own) return;
  Display* display = x11::State().x.display;
  const Window window = own->window.get();
  const bool full_screen = own->style == WindowStyle::kFullScreen;
  if (!visible) {
    if (!own->visible) return;
    x11::ReleaseGrab(handle);
    XUnmapWindow(display, window);
    if (!full_screen && own->over_full_screen) SetOverride(window, false);
    own->over_full_screen = false;
    XFlush(display);
    own->visible = false;
    return;
  }
  if (own->visible) {
    XRaiseWindow(display, window);
    XFlush(display);
    return;
  }
  x11::GrabState& grab = x11::State().grab;
  own->over_full_screen = !full_screen && !grab.holders.empty();
  if (own->over_full_screen) SetOverride(window, true);
  if (full_screen) x11::CoverOtherMonitors(handle);
  XMapRaised(display, window);
  XFlush(display);
  own->visible = true;
  // A grab or the focus on a window that is not viewable yet fails.
  if (!WaitUntilMapped(window)) {
    std::fprintf(stderr, "%s: a window was not shown in time\n", program_invocation_short_name);
  }
  if (full_screen) {
    x11::StartGrab(handle);
  } else if (own->over_full_screen) {
    x11::HoldOverFullScreen(handle);
  }
  if (!full_screen) {
    // A box that shows takes the keys, as on Windows, also where no window manager
    // would hand them over.
    x11::ErrorTrap trap;
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    trap.Finish();
  }
}

void x11::InvalidateWindow(WindowHandle window) {
  if (window) platform::QueuePaint(window);
}

// Nothing of the server's reaches a form but through the application's loop, which holds
// back the input and close requests of the windows under a modal form.
void x11::SetWindowEnabled(WindowHandle, bool) {}

}  // namespace zendrel
