#include <X11/Xlib.h>

#include "platform/platform.h"
#include "platform/x11/x11_state.h"

namespace zendrel {

namespace {

int g_counter = 0;  // as on Windows: the cursor shows while it is not negative
Cursor g_blank = None;

Cursor BlankCursor() {
  if (g_blank != None) return g_blank;
  Display* display = x11::g_x.display;
  const char no_bits[1] = {0};
  const Pixmap empty = XCreateBitmapFromData(display, x11::g_x.root, no_bits, 1, 1);
  XColor black{};
  g_blank = XCreatePixmapCursor(display, empty, empty, &black, &black, 0, 0);
  XFreePixmap(display, empty);
  return g_blank;
}

}  // namespace

void x11::ReleaseCursor() {
  if (g_blank != None) XFreeCursor(x11::g_x.display, g_blank);
  g_blank = None;
}

void x11::ApplyCursor(Window window) {
  if (!g_x.display) return;
  if (g_counter < 0) {
    XDefineCursor(g_x.display, window, BlankCursor());
  } else {
    XUndefineCursor(g_x.display, window);
  }
}

int platform::ShowCursor(bool show) {
  const bool was_hidden = g_counter < 0;
  g_counter += show ? 1 : -1;
  if (was_hidden != (g_counter < 0) && x11::g_x.display) {
    x11::ForEachOwnWindow(x11::ApplyCursor);
    x11::ForEachCover(x11::ApplyCursor);
    XFlush(x11::g_x.display);
  }
  return g_counter;
}

platform::Point platform::GetCursorPos() {
  const x11::Connection& x = x11::g_x;
  if (!x.display) return {};
  Window root = 0, child = 0;
  int root_x = 0, root_y = 0, window_x = 0, window_y = 0;
  unsigned mask = 0;
  XQueryPointer(x.display, x.root, &root, &child, &root_x, &root_y, &window_x, &window_y, &mask);
  return {x.monitors.SystemX(root_x), x.monitors.SystemY(root_y)};
}

}  // namespace zendrel
