/*
 * Gathers the X11 functions into one constant table of function pointers, which callers reach
 * through Driver. Two of the answers are given here: whether a display is named, and whether
 * foreign windows can be drawn in.
 */
#include "platform/x11/driver.h"

#include <cstdlib>

#include "platform/x11/x11_state.h"

namespace zendrel {

namespace {

// Only looks for a non-empty DISPLAY and makes no connection, so open_display can still fail
// afterwards and give its reason.
bool Available() {
  const char* display = std::getenv("DISPLAY");
  return display && *display;
}

// Every window of the X server is one that a program can be given to draw in.
bool DrawsInForeignWindows(std::string&) { return true; }

}  // namespace

const platform::DisplayDriver& x11::Driver() {
  // Built on the first call and the same object on later ones, so callers may keep the reference.
  // The initialisers must follow the order in which the struct declares its fields.
  static const platform::DisplayDriver driver{
      .name = "x11",
      .available = Available,
      .open_display = OpenDisplay,
      .close_display = CloseDisplay,
      .get_screen_size = GetScreenSize,
      .get_color_depth = GetColorDepth,
      .create_window = CreateWindow,
      .destroy_window = DestroyWindow,
      .set_window_bounds = SetWindowBounds,
      .set_window_caption = SetWindowCaption,
      .set_window_visible = SetWindowVisible,
      .hold_input_for_lock = HoldInputForLock,
      .invalidate_window = InvalidateWindow,
      .set_window_enabled = SetWindowEnabled,
      .begin_paint = BeginPaint,
      .end_paint = EndPaint,
      .draw_bitmap = DrawBitmap,
      .lend_pixels = LendPixels,
      .show_lent_pixels = ShowLentPixels,
      .draw_text = DrawText,
      .text_width = TextWidth,
      .line_height = LineHeight,
      .draws_in_foreign_windows = DrawsInForeignWindows,
      .screen_root_window = ScreenRootWindow,
      .watch_foreign_window = WatchForeignWindow,
      .window_exists = WindowExists,
      .is_window_visible = IsWindowVisible,
      .get_window_rect = GetWindowRect,
      .apply_cursor = ApplyCursorCounter,
      .get_cursor_pos = GetCursorPos,
      .read_arrived_events = ReadArrivedEvents,
      .prepare_wait = PrepareWait,
      .finish_wait = FinishWait,
      .do_chores = DoChores,
  };
  return driver;
}

}  // namespace zendrel
