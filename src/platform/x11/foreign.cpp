#include <X11/Xlib.h>

#include "platform/platform.h"
#include "platform/x11/x11_state.h"

// These take window ids from the command line: any of them may be gone or never have
// been, which X reports as an error that must not end the saver.
namespace zendrel {

namespace {

bool Attributes(platform::WindowHandle window, XWindowAttributes& attributes) {
  if (!x11::g_x.display || !window) return false;
  x11::ErrorTrap trap;
  const Status status =
      XGetWindowAttributes(x11::g_x.display, static_cast<Window>(window), &attributes);
  return trap.Finish() && status;
}

}  // namespace

bool platform::WindowExists(WindowHandle window) {
  XWindowAttributes attributes;
  return Attributes(window, attributes);
}

bool platform::IsWindowVisible(WindowHandle window) {
  XWindowAttributes attributes;
  return Attributes(window, attributes) && attributes.map_state == IsViewable;
}

bool platform::GetWindowRect(WindowHandle window, Box& box) {
  XWindowAttributes attributes;
  if (!Attributes(window, attributes)) return false;
  int left = 0, top = 0;
  Window child = 0;
  x11::ErrorTrap trap;
  const Bool same_screen = XTranslateCoordinates(x11::g_x.display, static_cast<Window>(window),
                                                 attributes.root, 0, 0, &left, &top, &child);
  if (!trap.Finish() || !same_screen) return false;
  // Another X screen has no part in our monitors.
  if (attributes.root == x11::g_x.root) {
    left = x11::g_x.monitors.SystemX(left);
    top = x11::g_x.monitors.SystemY(top);
  }
  box = Box{left, top, left + attributes.width, top + attributes.height};
  return true;
}

}  // namespace zendrel
