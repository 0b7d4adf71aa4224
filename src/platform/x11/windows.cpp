#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>

#include "platform/platform.h"
#include "platform/x11/x11_state.h"

namespace zendrel {

namespace {

using platform::Box;
using platform::WindowHandle;
using platform::WindowStyle;

constexpr long kEventMask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                            ButtonReleaseMask | PointerMotionMask | StructureNotifyMask;
// How long a full-screen window waits to be mapped, and then for the grabs.
constexpr std::uint64_t kShowWaitMs = 1000;
constexpr int kGrabRetryMs = 20;

std::unordered_map<Window, x11::OwnWindow> g_windows;

// X refuses empty windows.
unsigned Extent(int from, int to) { return static_cast<unsigned>(std::max(to - from, 1)); }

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

// Another client may still hold a grab, or the server may not see the window as
// viewable yet, right after the map: try again for a while.
void Grab(Window window) {
  Display* display = x11::g_x.display;
  const std::uint64_t deadline = platform::TickCount() + kShowWaitMs;
  bool keyboard = false, pointer = false;
  for (;;) {
    if (!keyboard) {
      keyboard = XGrabKeyboard(display, window, False, GrabModeAsync, GrabModeAsync, CurrentTime) ==
                 GrabSuccess;
    }
    if (!pointer) {
      pointer = XGrabPointer(display, window, False,
                             ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                             GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
    }
    if ((keyboard && pointer) || platform::TickCount() >= deadline) break;
    platform::Sleep(kGrabRetryMs);
  }
  if (!keyboard) {
    std::fprintf(stderr, "%s: could not grab the keyboard\n", program_invocation_short_name);
  }
  if (!pointer) {
    std::fprintf(stderr, "%s: could not grab the pointer\n", program_invocation_short_name);
  }
}

void Ungrab(x11::OwnWindow& own) {
  if (!own.grabbed) return;
  XUngrabKeyboard(x11::g_x.display, CurrentTime);
  XUngrabPointer(x11::g_x.display, CurrentTime);
  own.grabbed = false;
}

}  // namespace

x11::OwnWindow* x11::FindOwnWindow(Window window) {
  const auto found = g_windows.find(window);
  return found == g_windows.end() ? nullptr : &found->second;
}

void x11::ForEachOwnWindow(void (*visit)(Window window)) {
  for (const auto& entry : g_windows) visit(entry.first);
}

WindowHandle platform::CreateWindow(const WindowSetup& request) {
  const x11::Connection& x = x11::g_x;
  if (!x.display) return 0;
  const bool full_screen = request.style == WindowStyle::kFullScreen;
  const Box& bounds = request.bounds;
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
  Ungrab(found->second);
  x11::DiscardPaint(window);
  x11::ForgetDrawable(window);
  x11::DropMessages(window);
  g_windows.erase(found);
  XDestroyWindow(x11::g_x.display, window);
  XFlush(x11::g_x.display);
}

void platform::SetWindowBounds(WindowHandle handle, const Box& bounds) {
  x11::OwnWindow* own = x11::FindOwnWindow(handle);
  if (!own) return;
  const Window window = handle;
  // The window manager holds a dialog to its old size unless the hints move first.
  if (own->style == WindowStyle::kDialog) SetPlacementHints(window, bounds);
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
  if (!visible) {
    Ungrab(*own);
    XUnmapWindow(display, window);
    XFlush(display);
    own->visible = false;
    return;
  }
  XMapRaised(display, window);
  XFlush(display);
  if (own->style == WindowStyle::kDialog && !own->visible && WaitUntilMapped(window)) {
    // A box that shows takes the keys, as on Windows, also where no window manager
    // would hand them over.
    x11::ErrorTrap trap;
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    trap.Finish();
  }
  if (own->style == WindowStyle::kFullScreen && !own->grabbed) {
    // A grab on a window that is not viewable fails.
    if (own->visible || WaitUntilMapped(window)) {
      Grab(window);
      own->grabbed = true;
    } else {
      std::fprintf(stderr, "%s: the window was not shown in time; no grab\n",
                   program_invocation_short_name);
    }
  }
  own->visible = true;
}

void platform::InvalidateWindow(WindowHandle window) {
  if (window) x11::QueuePaint(static_cast<Window>(window));
}

}  // namespace zendrel
