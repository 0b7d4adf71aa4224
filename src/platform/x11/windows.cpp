#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/platform.h"
#include "platform/x11/x11_state.h"

namespace zendrel {

namespace {

using platform::Box;
using platform::WindowHandle;
using platform::WindowStyle;

constexpr long kEventMask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                            ButtonReleaseMask | PointerMotionMask | StructureNotifyMask;
// How long a window waits to be mapped.
constexpr std::uint64_t kShowWaitMs = 1000;
// Each try at a grab is a round trip, so another client's grab is tried for only so often.
constexpr std::uint64_t kGrabRetryMs = 100;
// A client that keeps raising its own window over ours is answered at this pace at most.
constexpr std::uint64_t kRaiseGapMs = 100;

// A full-screen window of ours that shows holds the keyboard and the pointer; a window
// shown over it while it does takes them over and gives them back when it hides.
struct GrabState {
  std::vector<Window> holders;  // the full-screen window first; the last one holds the grab
  bool keyboard = false, pointer = false;
  std::uint64_t retry_at = 0;
  bool reported = false;  // that another client holds a grab, said once a run
  std::uint64_t raise_at = 0;
  std::uint64_t raised_at = 0;
};
GrabState g_grab;

std::unordered_map<Window, x11::OwnWindow> g_windows;

// X refuses empty windows.
unsigned Extent(int from, int to) { return static_cast<unsigned>(std::max(to - from, 1)); }

// The system's bounds are relative to its screen, the primary monitor.
Box OnRoot(const Box& bounds) {
  const x11::MonitorLayout& monitors = x11::g_x.monitors;
  return Box{monitors.RootX(bounds.left), monitors.RootY(bounds.top), monitors.RootX(bounds.right),
             monitors.RootY(bounds.bottom)};
}

// Min and max equal keep the border fixed; static gravity puts the client area, not the
// frame, at the bounds, as the bounds are the client area's.
void SetPlacementHints(Window window, const Box& bounds) {
  XSizeHints hints{};
  hints.flags = USPosition | USSize | PMinSize | PMaxSize | PWinGravity;
  hints.x = bounds.left;
  hints.y = bounds.top;
  hints.width = hints.min_width = hints.max_width =
      static_cast<int>(Extent(bounds.left, bounds.right));
  hints.height = hints.min_height = hints.max_height =
      static_cast<int>(Extent(bounds.top, bounds.bottom));
  hints.win_gravity = StaticGravity;
  XSetWMNormalHints(x11::g_x.display, window, &hints);
}

void SetCaption(Window window, const std::string& caption) {
  Display* display = x11::g_x.display;
  // WM_NAME of type STRING is Latin-1, as our strings are.
  XStoreName(display, window, caption.c_str());
  std::string utf8;
  x11::Latin1ToUtf8(caption, utf8);
  XChangeProperty(display, window, x11::g_x.net_wm_name, x11::g_x.utf8_string, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(utf8.data()),
                  static_cast<int>(utf8.size()));
}

void MakeDialog(Window window, const Box& bounds) {
  Display* display = x11::g_x.display;
  SetPlacementHints(window, bounds);
  Atom protocols[] = {x11::g_x.wm_delete_window};
  XSetWMProtocols(display, window, protocols, 1);
  const Atom type = x11::g_x.net_wm_window_type_dialog;
  XChangeProperty(display, window, x11::g_x.net_wm_window_type, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&type), 1);
  XWMHints wm_hints{};
  wm_hints.flags = InputHint | StateHint;
  wm_hints.input = True;
  wm_hints.initial_state = NormalState;
  XSetWMHints(display, window, &wm_hints);
  char name[] = "zendrel-saver";
  char class_name[] = "Zendrel-saver";
  XClassHint class_hint{name, class_name};
  XSetClassHint(display, window, &class_hint);
}

bool WaitUntilMapped(Window window) {
  Display* display = x11::g_x.display;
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

// Takes what is not held yet of the two grabs for the holder; another client may hold
// one, and then the loop tries again.
void TryGrab(std::uint64_t now) {
  if (g_grab.holders.empty()) return;
  Display* display = x11::g_x.display;
  const Window window = g_grab.holders.back();
  if (!g_grab.keyboard) {
    g_grab.keyboard = XGrabKeyboard(display, window, False, GrabModeAsync, GrabModeAsync,
                                    CurrentTime) == GrabSuccess;
  }
  if (!g_grab.pointer) {
    g_grab.pointer = XGrabPointer(display, window, False,
                                  ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                  GrabModeAsync, GrabModeAsync, None, None,
                                  CurrentTime) == GrabSuccess;
  }
  if (g_grab.keyboard && g_grab.pointer) {
    g_grab.retry_at = 0;
    return;
  }
  g_grab.retry_at = now + kGrabRetryMs;
  if (!g_grab.reported) {
    g_grab.reported = true;
    std::fprintf(stderr, "%s: another program holds the %s; trying again until it lets go\n",
                 program_invocation_short_name,
                 g_grab.keyboard ? "pointer" : g_grab.pointer ? "keyboard" : "keyboard and pointer");
  }
}

// A grab of ours moves to another window of ours when it is taken again for it.
void MoveGrab() {
  g_grab.keyboard = g_grab.pointer = false;
  TryGrab(platform::TickCount());
}

void StartGrab(Window window) {
  XSelectInput(x11::g_x.display, x11::g_x.root, SubstructureNotifyMask);
  g_grab.holders = {window};
  g_grab.reported = false;
  MoveGrab();
}

// A window that hides gives the grab back to the one under it; the full-screen window
// that hides ends it.
void ReleaseGrab(Window window) {
  auto& holders = g_grab.holders;
  const auto found = std::find(holders.begin(), holders.end(), window);
  if (found == holders.end()) return;
  Display* display = x11::g_x.display;
  if (found == holders.begin()) {
    XUngrabKeyboard(display, CurrentTime);
    XUngrabPointer(display, CurrentTime);
    XSelectInput(display, x11::g_x.root, NoEventMask);
    x11::UncoverOtherMonitors();
    g_grab = GrabState{};
    return;
  }
  const bool was_holder = window == holders.back();
  holders.erase(found);
  if (was_holder) MoveGrab();
}

void RaiseAboveOthers() {
  Display* display = x11::g_x.display;
  x11::ForEachCover([](Window cover) { XRaiseWindow(x11::g_x.display, cover); });
  for (const Window window : g_grab.holders) XRaiseWindow(display, window);
  XFlush(display);
}

// Over a full-screen window the window manager could stack a managed window under it;
// a window of ours there stacks itself, with the full-screen one.
void SetOverride(Window window, bool override) {
  XSetWindowAttributes attributes{};
  attributes.override_redirect = override ? True : False;
  XChangeWindowAttributes(x11::g_x.display, window, CWOverrideRedirect, &attributes);
}

}  // namespace

x11::OwnWindow* x11::FindOwnWindow(Window window) {
  const auto found = g_windows.find(window);
  return found == g_windows.end() ? nullptr : &found->second;
}

void x11::ForEachOwnWindow(void (*visit)(Window window)) {
  for (const auto& entry : g_windows) visit(entry.first);
}

std::uint64_t x11::DoWindowChores(std::uint64_t now) {
  if (g_grab.retry_at != 0 && now >= g_grab.retry_at) TryGrab(now);
  if (g_grab.raise_at != 0 && now >= g_grab.raise_at) {
    g_grab.raise_at = 0;
    g_grab.raised_at = now;
    RaiseAboveOthers();
  }
  std::uint64_t next = g_grab.retry_at;
  if (g_grab.raise_at != 0 && (next == 0 || g_grab.raise_at < next)) next = g_grab.raise_at;
  return next;
}

void x11::NoteForeignStacking(const XEvent& event) {
  if (g_grab.holders.empty() || g_grab.raise_at != 0) return;
  const Window changed = event.type == MapNotify         ? event.xmap.window
                         : event.type == ConfigureNotify ? event.xconfigure.window
                         : event.type == CirculateNotify ? event.xcirculate.window
                                                         : 0;
  if (changed == 0 || FindOwnWindow(changed) || IsCover(changed)) return;
  g_grab.raise_at = std::max(platform::TickCount(), g_grab.raised_at + kRaiseGapMs);
}

WindowHandle platform::CreateWindow(const WindowSetup& request) {
  const x11::Connection& x = x11::g_x;
  if (!x.display) return 0;
  const bool full_screen = request.style == WindowStyle::kFullScreen;
  const Box bounds = OnRoot(request.bounds);
  XSetWindowAttributes attributes{};
  attributes.background_pixel = full_screen ? x.black : x.white;
  attributes.border_pixel = x.black;
  attributes.override_redirect = full_screen ? True : False;
  attributes.event_mask = kEventMask;
  attributes.colormap = x.colormap;
  x11::ErrorTrap trap;
  const Window window = XCreateWindow(
      x.display, x.root, bounds.left, bounds.top, Extent(bounds.left, bounds.right),
      Extent(bounds.top, bounds.bottom), 0, x.depth, InputOutput, x.visual,
      CWBackPixel | CWBorderPixel | CWOverrideRedirect | CWEventMask | CWColormap, &attributes);
  SetCaption(window, request.caption);
  if (!full_screen) MakeDialog(window, bounds);
  if (!trap.Finish()) {
    std::fprintf(stderr, "%s: could not create a window (X error %d)\n",
                 program_invocation_short_name, trap.error_code());
    XDestroyWindow(x.display, window);
    return 0;
  }
  x11::OwnWindow own;
  own.style = request.style;
  own.left = bounds.left;
  own.top = bounds.top;
  own.width = static_cast<int>(Extent(bounds.left, bounds.right));
  own.height = static_cast<int>(Extent(bounds.top, bounds.bottom));
  own.background = attributes.background_pixel;
  g_windows.emplace(window, own);
  x11::ApplyCursor(window);
  return window;
}

void platform::DestroyWindow(WindowHandle handle) {
  const auto found = g_windows.find(handle);
  if (found == g_windows.end()) return;  // never a foreign one
  const Window window = found->first;
  ReleaseGrab(window);
  x11::DiscardPaint(window);
  x11::ForgetDrawable(window);
  x11::DropMessages(window);
  g_windows.erase(found);
  XDestroyWindow(x11::g_x.display, window);
  XFlush(x11::g_x.display);
}

void platform::SetWindowBounds(WindowHandle handle, const Box& system_bounds) {
  x11::OwnWindow* own = x11::FindOwnWindow(handle);
  if (!own) return;
  const Window window = handle;
  const Box bounds = OnRoot(system_bounds);
  // The window manager holds a dialog to its old size unless the hints move first.
  if (own->style == WindowStyle::kDialog) SetPlacementHints(window, bounds);
  own->left = bounds.left;
  own->top = bounds.top;
  own->width = static_cast<int>(Extent(bounds.left, bounds.right));
  own->height = static_cast<int>(Extent(bounds.top, bounds.bottom));
  XMoveResizeWindow(x11::g_x.display, window, bounds.left, bounds.top,
                    static_cast<unsigned>(own->width), static_cast<unsigned>(own->height));
  XFlush(x11::g_x.display);
}

void platform::SetWindowCaption(WindowHandle handle, const std::string& caption) {
  if (!x11::FindOwnWindow(handle)) return;
  SetCaption(handle, caption);
  XFlush(x11::g_x.display);
}

void platform::SetWindowVisible(WindowHandle handle, bool visible) {
  x11::OwnWindow* own = x11::FindOwnWindow(handle);
  if (!own) return;
  Display* display = x11::g_x.display;
  const Window window = handle;
  const bool full_screen = own->style == WindowStyle::kFullScreen;
  if (!visible) {
    if (!own->visible) return;
    ReleaseGrab(window);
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
  own->over_full_screen = !full_screen && !g_grab.holders.empty();
  if (own->over_full_screen) SetOverride(window, true);
  if (full_screen) x11::CoverOtherMonitors(window);
  XMapRaised(display, window);
  XFlush(display);
  own->visible = true;
  // A grab or the focus on a window that is not viewable yet fails.
  if (!WaitUntilMapped(window)) {
    std::fprintf(stderr, "%s: a window was not shown in time\n", program_invocation_short_name);
  }
  if (full_screen) {
    StartGrab(window);
  } else if (own->over_full_screen) {
    g_grab.holders.push_back(window);
    MoveGrab();
  }
  if (!full_screen) {
    // A box that shows takes the keys, as on Windows, also where no window manager
    // would hand them over.
    x11::ErrorTrap trap;
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    trap.Finish();
  }
}

void platform::InvalidateWindow(WindowHandle window) {
  if (window) x11::QueuePaint(static_cast<Window>(window));
}

}  // namespace zendrel
