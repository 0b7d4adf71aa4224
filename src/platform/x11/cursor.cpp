#include <X11/Xlib.h>

#include "platform/platform.h"
#include "platform/x11/x11_state.h"

namespace zendrel {

namespace {

// As on Windows: the cursor shows while it is not negative. The program's count, which
// goes on whether or not a display is open.
int g_counter = 0;

Cursor BlankCursor() {
  x11::HeldCursor& blank = x11::State().blank_cursor;
  if (blank) return blank.get();
  const x11::Connection& x = x11::State().x;
  const char no_bits[1] = {0};
  const Pixmap empty = XCreateBitmapFromData(x.display, x.root, no_bits, 1, 1);
  XColor black{};
  blank = x11::HeldCursor(
      x.display, XCreatePixmapCursor(x.display, empty, empty, &black, &black, 0, 0));
  XFreePixmap(x.display, empty);
  return blank.get();
}

}  // namespace

void x11::ApplyCursor(Window window) {
  if (!DisplayIsOpen()) return;
  Display* display = State().x.display;
  if (g_counter < 0) {
    XDefineCursor(display, window, BlankCursor());
  } else {
    XUndefineCursor(display, window);
  }
}

int platform::ShowCursor(bool show) {
  const bool was_hidden = g_counter < 0;
  g_counter += show ? 1 : -1;
  if (was_hidden != (g_counter < 0) && x11::DisplayIsOpen()) {
    x11::ForEachOwnWindow(x11::ApplyCursor);
    x11::ForEachCover(x11::ApplyCursor);
    XFlush(x11::State().x.display);
  }
  return g_counter;
}

platform::Point platform::GetCursorPos() {
  if (!x11::DisplayIsOpen()) return {};
  const x11::Connection& x = x11::State().x;
  Window root = 0, child = 0;
  int root_x = 0, root_y = 0, window_x = 0, window_y = 0;
  unsigned mask = 0;
  XQueryPointer(x.display, x.root, &root, &child, &root_x, &root_y, &window_x, &window_y, &mask);
  return {x.monitors.SystemX(root_x), x.monitors.SystemY(root_y)};
}

}  // namespace zendrel
