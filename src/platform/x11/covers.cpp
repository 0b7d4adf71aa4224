#include <X11/Xlib.h>

#include <vector>

#include "platform/x11/x11_state.h"

// The monitors other than the system's screen show black while a full-screen window of
// ours does, and input there is that window's, as it would be over the window itself.
namespace zendrel {

namespace {

constexpr long kCoverEvents =
    KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask;

struct Covers {
  Window full_screen = 0;
  std::vector<Window> windows;
};
Covers g_covers;

}  // namespace

void x11::CoverOtherMonitors(Window full_screen) {
  UncoverOtherMonitors();
  g_covers.full_screen = full_screen;
  const Connection& x = g_x;
  for (const MonitorRect& monitor : x.monitors.others) {
    XSetWindowAttributes attributes{};
    attributes.background_pixel = x.black;
    attributes.border_pixel = x.black;
    attributes.override_redirect = True;
    attributes.event_mask = kCoverEvents;
    attributes.colormap = x.colormap;
    const Window window = XCreateWindow(
        x.display, x.root, monitor.x, monitor.y, static_cast<unsigned>(monitor.width),
        static_cast<unsigned>(monitor.height), 0, x.depth, InputOutput, x.visual,
        CWBackPixel | CWBorderPixel | CWOverrideRedirect | CWEventMask | CWColormap, &attributes);
    g_covers.windows.push_back(window);
    ApplyCursor(window);
    XMapRaised(x.display, window);
  }
  XFlush(x.display);
}

void x11::UncoverOtherMonitors() {
  for (const Window window : g_covers.windows) XDestroyWindow(g_x.display, window);
  if (!g_covers.windows.empty()) XFlush(g_x.display);
  g_covers = Covers{};
}

void x11::FollowMonitorsWithCovers() {
  if (g_covers.full_screen != 0) CoverOtherMonitors(g_covers.full_screen);
}

bool x11::IsCover(Window window) {
  for (const Window cover : g_covers.windows) {
    if (cover == window) return true;
  }
  return false;
}

void x11::ForEachCover(void (*visit)(Window window)) {
  for (const Window window : g_covers.windows) visit(window);
}

bool x11::RouteCoverEvent(XEvent& event) {
  const OwnWindow* own = FindOwnWindow(g_covers.full_screen);
  if (!own) return false;
  switch (event.type) {
    case KeyPress:
    case KeyRelease:
      event.xkey.x = event.xkey.x_root - own->left;
      event.xkey.y = event.xkey.y_root - own->top;
      break;
    case ButtonPress:
    case ButtonRelease:
      event.xbutton.x = event.xbutton.x_root - own->left;
      event.xbutton.y = event.xbutton.y_root - own->top;
      break;
    case MotionNotify:
      event.xmotion.x = event.xmotion.x_root - own->left;
      event.xmotion.y = event.xmotion.y_root - own->top;
      break;
    default:
      return false;
  }
  event.xany.window = g_covers.full_screen;
  return true;
}

}  // namespace zendrel
