#include <string>
#include <string_view>
#include <utility>

#include "platform/display_driver.h"

namespace zendrel::platform {

namespace {

constexpr std::string_view kBackendOption = "--backend=";

// What the calls keep whichever driver serves; the counter counts also while no display
// is open.
struct Calls {
  const DisplayDriver* active = nullptr;
  std::optional<std::string> named;
  bool foreign_windows = false;  // PreferForeignWindows
  int cursor_counter = 0;
};

// Made on first use, so a call from another file's static initialiser finds it ready too.
Calls& TheCalls() {
  static Calls calls;
  return calls;
}

const DisplayDriver& D() { return ActiveDisplayDriver(); }

std::string DriverNames(std::span<const DisplayDriver* const> drivers) {
  std::string names;
  for (const DisplayDriver* driver : drivers) {
    if (!names.empty()) names += ", ";
    names += driver->name;
  }
  return names;
}

}  // namespace

const DisplayDriver& ActiveDisplayDriver() {
  const DisplayDriver* active = TheCalls().active;
  return active ? *active : *DisplayDrivers().back();
}

const DisplayDriver* ChooseDisplayDriver(std::span<const DisplayDriver* const> drivers,
                                         std::optional<std::string_view> name,
                                         std::string& reason, bool foreign_windows) {
  // A name must match exactly and overrides the rest: neither available() nor foreign_windows is
  // consulted, so an unavailable driver can be returned and its open has to report the failure.
  if (name) {
    for (const DisplayDriver* driver : drivers) {
      if (*name == driver->name) return driver;
    }
    reason = "unknown back end \"" + std::string(*name) + "\": the back ends are " +
             DriverNames(drivers);
    return nullptr;
  }
  // Suppose A and B are both available, in that order, and only B draws in foreign windows.
  // Without foreign_windows the loop returns A at once; with it, A is remembered, B is returned,
  // and A would serve only if no later driver qualified.
  const DisplayDriver* first_available = nullptr;
  for (const DisplayDriver* driver : drivers) {
    if (!driver->available()) continue;
    std::string no_foreign_windows;
    if (!foreign_windows || driver->draws_in_foreign_windows(no_foreign_windows)) return driver;
    if (!first_available) first_available = driver;
  }
  return first_available ? first_available : drivers.back();
}

bool SelectDisplayDriver(std::optional<std::string_view> name, std::string& reason) {
  const DisplayDriver* chosen =
      ChooseDisplayDriver(DisplayDrivers(), name, reason, TheCalls().foreign_windows);
  // A failed choice leaves the driver that was active before in place.
  if (!chosen) return false;
  TheCalls().active = chosen;
  return true;
}

std::optional<std::string> TakeBackendArguments(std::vector<std::string>& arguments) {
  std::optional<std::string> name;
  // The predicate also records the name, each match replacing the one before: "--backend=a", "x",
  // "--backend=b" leaves "x" and gives "b".
  std::erase_if(arguments, [&name](const std::string& argument) {
    if (!argument.starts_with(kBackendOption)) return false;
    name = argument.substr(kBackendOption.size());
    return true;
  });
  return name;
}

void NameDisplayDriver(std::optional<std::string> name) { TheCalls().named = std::move(name); }

void PreferForeignWindows() { TheCalls().foreign_windows = true; }

// Chosen once: a second open, as after a failed start, asks the same driver again.
bool OpenDisplay(std::string& reason) {
  if (!TheCalls().active && !SelectDisplayDriver(TheCalls().named, reason)) return false;
  return ActiveDisplayDriver().open_display(reason);
}

// The driver stays selected after closing, so the next OpenDisplay goes to the same one.
void CloseDisplay() { D().close_display(); }
ScreenSize GetScreenSize() { return D().get_screen_size(); }
int GetColorDepth() { return D().get_color_depth(); }

WindowHandle CreateWindow(const WindowSetup& setup) { return D().create_window(setup); }
void DestroyWindow(WindowHandle window) { D().destroy_window(window); }
void SetWindowBounds(WindowHandle window, const Box& bounds) { D().set_window_bounds(window, bounds); }
void SetWindowCaption(WindowHandle window, const std::string& caption) {
  D().set_window_caption(window, caption);
}
void SetWindowVisible(WindowHandle window, bool visible) { D().set_window_visible(window, visible); }
bool HoldInputForLock(int within_ms, std::string& reason) {
  return D().hold_input_for_lock(within_ms, reason);
}
void InvalidateWindow(WindowHandle window) { D().invalidate_window(window); }
void SetWindowEnabled(WindowHandle window, bool enabled) { D().set_window_enabled(window, enabled); }

void BeginPaint(WindowHandle window) { D().begin_paint(window); }
void EndPaint(WindowHandle window) { D().end_paint(window); }
void DrawBitmap(WindowHandle window, int x, int y, const PixelRows& rows) {
  D().draw_bitmap(window, x, y, rows);
}
LentPixels LendPixels(WindowHandle window, int x, int y, int width, int height) {
  return D().lend_pixels(window, x, y, width, height);
}
void ShowLentPixels(WindowHandle window) { D().show_lent_pixels(window); }
void DrawText(WindowHandle window, const TextFont& font, int x, int y, std::string_view line) {
  D().draw_text(window, font, x, y, line);
}
int TextWidth(const TextFont& font, std::string_view line) { return D().text_width(font, line); }
int LineHeight(const TextFont& font) { return D().line_height(font); }

bool DrawsInForeignWindows(std::string& reason) { return D().draws_in_foreign_windows(reason); }
WindowHandle ScreenRootWindow() { return D().screen_root_window(); }
bool WatchForeignWindow(WindowHandle window) { return D().watch_foreign_window(window); }
bool WindowExists(WindowHandle window) { return D().window_exists(window); }
bool IsWindowVisible(WindowHandle window) { return D().is_window_visible(window); }
bool GetWindowRect(WindowHandle window, Box& box) { return D().get_window_rect(window, box); }

// The counter is the program's, as on Windows; a driver only shows what it means.
int ShowCursor(bool show) {
  int& counter = TheCalls().cursor_counter;
  const bool was_hidden = counter < 0;
  counter += show ? 1 : -1;
  // The driver hears only of a change of sign: 0 to -1 and -1 to 0 reach it, -1 to -2 does not.
  // The counter is stored first, so a driver that reads CursorCounter() meanwhile sees the new
  // value.
  if (was_hidden != (counter < 0)) D().apply_cursor(counter);
  return counter;
}
int CursorCounter() { return TheCalls().cursor_counter; }
Point GetCursorPos() { return D().get_cursor_pos(); }

// This closes nothing. A display still open has to be closed beforehand, since D() may mean
// another driver afterwards.
void ResetDisplayCalls() { TheCalls() = Calls{}; }

}  // namespace zendrel::platform
