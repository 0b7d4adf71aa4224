/*
 * Puts a black window on each of the other monitors and turns input on these covers into events of
 * the full-screen window. State().covers keeps the covers and the window they serve, and both are
 * set and cleared together. When the monitors change, the list in the connection must be updated
 * before FollowMonitorsWithCovers, which builds the covers afresh from it.
 */
#include <X11/Xlib.h>

#include "platform/x11/x11_state.h"

// The monitors other than the system's screen show black while a full-screen window of
// ours does, and input there is that window's, as it would be over the window itself.
namespace zendrel {

namespace {

constexpr long kCoverEvents =
    KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask;

}  // namespace

void x11::CoverOtherMonitors(Window full_screen) {
  // Clears the last set, so a repeated call replaces it. It also zeroes full_screen, which is why
  // that is assigned only afterwards.
  UncoverOtherMonitors();
  Covers& covers = State().covers;
  covers.full_screen = full_screen;
  const Connection& x = State().x;
  for (const MonitorRect& monitor : x.monitors.others) {
    XSetWindowAttributes attributes{};
    attributes.background_pixel = x.black;
    // The depth and visual may differ from the root's, and then the server refuses a window
    // without its own border pixel and colormap with BadMatch.
    attributes.border_pixel = x.black;
    attributes.override_redirect = True;
    attributes.event_mask = kCoverEvents;
    attributes.colormap = x.colormap;
    const Window window = XCreateWindow(
        x.display, x.root, monitor.x, monitor.y, static_cast<unsigned>(monitor.width),
        static_cast<unsigned>(monitor.height), 0, x.depth, InputOutput, x.visual,
        CWBackPixel | CWBorderPixel | CWOverrideRedirect | CWEventMask | CWColormap, &attributes);
    covers.windows.emplace_back(x.display, window);
    ApplyCursor(window);
    XMapRaised(x.display, window);
  }
  XFlush(x.display);
}

void x11::UncoverOtherMonitors() {
  Covers& covers = State().covers;
  const bool any = !covers.windows.empty();
  covers.windows.clear();
  covers.full_screen = 0;
  if (any) XFlush(State().x.display);
}

void x11::FollowMonitorsWithCovers() {
  const Window full_screen = State().covers.full_screen;
  if (full_screen != 0) CoverOtherMonitors(full_screen);
}

bool x11::IsCover(Window window) {
  for (const HeldWindow& cover : State().covers.windows) {
    if (cover.get() == window) return true;
  }
  return false;
}

void x11::ForEachCover(void (*visit)(Window window)) {
  for (const HeldWindow& cover : State().covers.windows) visit(cover.get());
}

bool x11::RouteCoverEvent(XEvent& event) {
  const Window full_screen = State().covers.full_screen;
  const OwnWindow* own = FindOwnWindow(full_screen);
  if (!own) return false;
  switch (event.type) {
    case KeyPress:
    case KeyRelease:
      // Root coordinates do not depend on the window, so subtracting the full-screen window's
      // origin gives its own. With its left at 1920 and the pointer at root x 300, x becomes
      // -1620: outside the window, as the pointer is.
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
  event.xany.window = full_screen;
  return true;
}

}  // namespace zendrel
