#include <X11/Xlib.h>

#include "platform/display_driver.h"
#include "platform/platform.h"
#include "platform/x11/x11_state.h"

// These take window ids from the command line: any of them may be gone or never have
// been, which X reports as an error that must not end the saver.
namespace zendrel {

namespace {

using platform::Box;
using platform::WindowHandle;

bool Attributes(platform::WindowHandle window, XWindowAttributes& attributes) {
  if (!x11::DisplayIsOpen() || !window) return false;
  x11::ErrorTrap trap;
  const Status status =
      XGetWindowAttributes(x11::State().x.display, x11::XWindowOf(window), &attributes);
  return trap.Finish() && status;
}

}  // namespace

platform::WindowHandle x11::ScreenRootWindow() {
  return x11::DisplayIsOpen() ? x11::State().x.root : 0;
}

// Another client's window takes our event selection beside its owner's; ours adds to
// whatever we had selected on it before.
bool x11::WatchForeignWindow(WindowHandle window) {
  XWindowAttributes attributes;
  if (!Attributes(window, attributes)) return false;
  x11::ErrorTrap trap;
  XSelectInput(x11::State().x.display, static_cast<Window>(window),
               attributes.your_event_mask | ExposureMask | StructureNotifyMask);
  if (!trap.Finish()) return false;
  x11::State().watched.insert(static_cast<Window>(window));
  return true;
}

bool x11::IsWatchedWindow(Window window) { return State().watched.count(window) != 0; }

bool x11::TranslateWatchedEvent(const XEvent& event, platform::Message& message) {
  const Window window = event.xany.window;
  message = platform::Message{window, 0, 0, 0};
  switch (event.type) {
    case Expose:
      if (event.xexpose.count == 0) platform::QueuePaint(window);
      return false;
    case ConfigureNotify:
      // What was asked about its size and depth is out of date.
      ForgetForeignWindow(window);
      message.message = platform::WM_SIZE;
      message.lparam = platform::MakePointParam(event.xconfigure.width, event.xconfigure.height);
      return true;
    case DestroyNotify:
      State().watched.erase(window);
      ForgetForeignWindow(window);
      message.message = platform::WM_DESTROY;
      return true;
    default:
      return false;
  }
}

bool x11::WindowExists(WindowHandle window) {
  XWindowAttributes attributes;
  return Attributes(window, attributes);
}

bool x11::IsWindowVisible(WindowHandle window) {
  XWindowAttributes attributes;
  return Attributes(window, attributes) && attributes.map_state == IsViewable;
}

bool x11::GetWindowRect(WindowHandle window, Box& box) {
  XWindowAttributes attributes;
  if (!Attributes(window, attributes)) return false;
  int left = 0, top = 0;
  Window child = 0;
  x11::ErrorTrap trap;
  const x11::Connection& x = x11::State().x;
  const Bool same_screen = XTranslateCoordinates(x.display, x11::XWindowOf(window),
                                                 attributes.root, 0, 0, &left, &top, &child);
  if (!trap.Finish() || !same_screen) return false;
  // Another X screen has no part in our monitors.
  if (attributes.root == x.root) {
    left = x.monitors.SystemX(left);
    top = x.monitors.SystemY(top);
  }
  box = Box{left, top, left + attributes.width, top + attributes.height};
  return true;
}

}  // namespace zendrel
