#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

// One display system behind the seam's display calls, as a table of its operations:
// X11, Wayland, or the in-memory screen of the tests. A program chooses one as its
// display opens (SelectDisplayDriver) and every display call of platform.h goes to it; what
// does not depend on the display (files, music, the password check, signals, the
// message queue) is the same whichever serves.
namespace zendrel::platform {

struct DisplayDriver {
  // What --backend= names: "x11", "wayland", "headless".
  const char* name;
  // Whether the environment offers this display system, asked when no back end is
  // named: DISPLAY is set, or WAYLAND_DISPLAY names a compositor with the layer shell.
  bool (*available)();

  bool (*open_display)(std::string& reason);
  void (*close_display)();
  ScreenSize (*get_screen_size)();
  int (*get_color_depth)();

  WindowHandle (*create_window)(const WindowSetup& setup);
  void (*destroy_window)(WindowHandle window);
  void (*set_window_bounds)(WindowHandle window, const Box& bounds);
  void (*set_window_caption)(WindowHandle window, const std::string& caption);
  void (*set_window_visible)(WindowHandle window, bool visible);
  bool (*hold_input_for_lock)(int within_ms, std::string& reason);
  void (*invalidate_window)(WindowHandle window);
  void (*set_window_enabled)(WindowHandle window, bool enabled);

  void (*begin_paint)(WindowHandle window);
  void (*end_paint)(WindowHandle window);
  void (*draw_bitmap)(WindowHandle window, int x, int y, const PixelRows& rows);
  LentPixels (*lend_pixels)(WindowHandle window, int x, int y, int width, int height);
  void (*show_lent_pixels)(WindowHandle window);
  void (*draw_text)(WindowHandle window, const TextFont& font, int x, int y,
                    std::string_view line);
  int (*text_width)(const TextFont& font, std::string_view line);
  int (*line_height)(const TextFont& font);

  // Foreign windows: only where the display has windows of other programs to draw in
  // (X11). Elsewhere draws_in_foreign_windows is false and says why.
  bool (*draws_in_foreign_windows)(std::string& reason);
  WindowHandle (*screen_root_window)();
  bool (*watch_foreign_window)(WindowHandle window);
  bool (*window_exists)(WindowHandle window);
  bool (*is_window_visible)(WindowHandle window);
  bool (*get_window_rect)(WindowHandle window, Box& box);

  // Applies the cursor counter (ShowCursor) to our windows: hidden while negative.
  void (*apply_cursor)(int counter);
  Point (*get_cursor_pos)();

  // The loop's wait (GetMessage on Linux), in three steps. Each sends what it has asked
  // for and queues what has arrived, with QueueMessage and QueuePaint. prepare_wait then
  // gives the connection to wait on (-1: none), and finish_wait reads it when it became
  // readable. do_chores does what is due between messages and gives the moment of the
  // next chore, or 0. Null in the in-memory driver, whose platform waits on its own
  // fake clock.
  void (*read_arrived_events)();
  int (*prepare_wait)();
  void (*finish_wait)(bool readable);
  std::uint64_t (*do_chores)(std::uint64_t now);
};

// The drivers that a program can choose from, in order of preference: each platform
// library has one such list. The last is the one that serves when none is available.
std::span<const DisplayDriver* const> DisplayDrivers();

// The driver that the display calls go to: the one selected, else the last of the list.
const DisplayDriver& ActiveDisplayDriver();

// Of the drivers, the one named (from --backend=), else the first available, else the
// last, whose open then says why it cannot. Null with a reason naming the drivers there
// are when the name is none of them.
// With foreign_windows, the first available that draws in windows of other programs goes
// before the first available.
const DisplayDriver* ChooseDisplayDriver(std::span<const DisplayDriver* const> drivers,
                                         std::optional<std::string_view> name,
                                         std::string& reason, bool foreign_windows = false);
// Chooses from DisplayDrivers() and makes the choice the active driver.
bool SelectDisplayDriver(std::optional<std::string_view> name, std::string& reason);

// Takes every argument "--backend=NAME" out of the arguments and gives the last one's
// name; nothing when there was none.
std::optional<std::string> TakeBackendArguments(std::vector<std::string>& arguments);
// The name that OpenDisplay selects its driver by, from the command line.
void NameDisplayDriver(std::optional<std::string> name);

// The cursor counter as ShowCursor keeps it, for a driver that shows a window.
int CursorCounter();
// Back to the start: no driver named or selected, the cursor counter at 0. For the
// in-memory platform, whose tests each start on a fresh machine.
void ResetDisplayCalls();

// ---- For the drivers: the queue that GetMessage takes from, on Linux ----

// Input and other records of a window, in order; a run of moves with the same buttons
// becomes the latest one.
void QueueMessage(const Message& message);
// A WM_PAINT for the window, unless one already waits.
void QueuePaint(WindowHandle window);
// Forgets what waits for a window that goes away.
void DropQueuedMessages(WindowHandle window);
// Forgets everything that waits, as the display closes.
void DropAllQueuedMessages();

}  // namespace zendrel::platform
