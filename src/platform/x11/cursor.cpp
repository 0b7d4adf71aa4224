/*
 * Shows or hides the pointer over our windows by the sign of platform::CursorCounter(): below zero
 * a window gets an invisible cursor, otherwise it takes its parent's. ApplyCursorCounter brings
 * the windows in State().windows and the covers into line, and GetCursorPos reports the pointer's
 * place in the system's coordinates.
 */
#include <X11/Xlib.h>

#include "platform/display_driver.h"
#include "platform/platform.h"
#include "platform/x11/x11_state.h"

namespace zendrel {

namespace {

Cursor BlankCursor() {
  x11::HeldCursor& blank = x11::State().blank_cursor;
  if (blank) return blank.get();
  const x11::Connection& x = x11::State().x;
  const char no_bits[1] = {0};
  const Pixmap empty = XCreateBitmapFromData(x.display, x.root, no_bits, 1, 1);
  XColor black{};
  // The empty bitmap is also the mask, so no pixel is drawn and the colours don't matter; the
  // cursor is made once and kept in the state.
  blank = x11::HeldCursor(
      x.display, XCreatePixmapCursor(x.display, empty, empty, &black, &black, 0, 0));
  XFreePixmap(x.display, empty);
  return blank.get();
}

}  // namespace

void x11::ApplyCursor(Window window) {
  if (!DisplayIsOpen()) return;
  Display* display = State().x.display;
  if (platform::CursorCounter() < 0) {
    XDefineCursor(display, window, BlankCursor());
  } else {
    XUndefineCursor(display, window);
  }
}

// The counter's state is read anew by each window: the one given is the same.
void x11::ApplyCursorCounter(int) {
  if (!DisplayIsOpen()) return;
  for (const auto& entry : State().windows) ApplyCursor(entry.second.window.get());
  ForEachCover(ApplyCursor);
  XFlush(State().x.display);
}

platform::Point x11::GetCursorPos() {
  if (!x11::DisplayIsOpen()) return {};
  const x11::Connection& x = x11::State().x;
  Window root = 0, child = 0;
  int root_x = 0, root_y = 0, window_x = 0, window_y = 0;
  unsigned mask = 0;
  XQueryPointer(x.display, x.root, &root, &child, &root_x, &root_y, &window_x, &window_y, &mask);
  return {x.monitors.SystemX(root_x), x.monitors.SystemY(root_y)};
}

}  // namespace zendrel
