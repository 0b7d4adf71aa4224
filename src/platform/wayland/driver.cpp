#include <poll.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/display_driver.h"
#include "platform/linux/linux_os.h"
#include "platform/wayland/driver.h"
#include "platform/wayland/wayland_state.h"

namespace zendrel::wayland {

namespace {

// The compositor that the choice of back end found is the one the program keeps: with
// WAYLAND_SOCKET a connection can be made only once.
std::unique_ptr<Backend> g_backend;

// A compositor without the layer shell is not kept: its connection closes as the local pointer
// goes out of scope, and g_backend stays empty.
bool Available() {
  if (g_backend) return true;
  std::string reason;
  std::unique_ptr<Backend> found = OpenCompositor(reason);
  if (!found || !found->globals.layer_shell) return false;
  g_backend = std::move(found);
  return true;
}

bool OpenDisplay(std::string& reason) {
  if (!g_backend) {
    g_backend = OpenCompositor(reason);
    if (!g_backend) return false;
  }
  if (!g_backend->globals.layer_shell) {
    reason = "the compositor of Wayland display " + g_backend->name +
             " offers no zwlr_layer_shell_v1: the saver cannot cover its outputs";
    g_backend.reset();
    return false;
  }
  return true;
}

// Windows and covers are let go while the connection still stands, and the messages that could
// name them are dropped. The flush then sends what is still buffered, since disconnecting does not
// send it.
void CloseDisplay() {
  if (!g_backend) return;
  g_backend->windows.clear();
  g_backend->covers.clear();
  platform::DropAllQueuedMessages();
  wl_display_flush(g_backend->display.get());
  g_backend.reset();
}

// The size is 0 by 0 while the display is closed or no output has been described.
platform::ScreenSize GetScreenSize() {
  const Output* primary = g_backend ? PrimaryOutput() : nullptr;
  return primary ? platform::ScreenSize{primary->width, primary->height} : platform::ScreenSize{};
}

// Every buffer of ours is XRGB8888.
int GetColorDepth() { return 24; }

bool DrawsInForeignWindows(std::string& reason) {
  reason = "/p has no meaning on Wayland: there is no window of another program to draw into";
  return false;
}

platform::WindowHandle NoWindow() { return 0; }
bool NoForeignWindow(platform::WindowHandle) { return false; }

bool Connected() { return g_backend && !g_backend->lost; }

// Events that a round trip of ours read are in the queue already.
void ReadArrivedEvents() {
  if (!Connected()) return;
  if (wl_display_dispatch_pending(g_backend->display.get()) < 0) ConnectionLost();
}

int PrepareWait() {
  if (!Connected()) return -1;
  wl_display* display = g_backend->display.get();
  // libwayland refuses to prepare a read while events wait in the queue, so they are dispatched
  // until it is empty. Once it succeeds, the read must be ended by exactly one of
  // wl_display_read_events and wl_display_cancel_read; the failure path below and FinishWait see
  // to that.
  while (wl_display_prepare_read(display) != 0) {
    if (wl_display_dispatch_pending(display) < 0) {
      ConnectionLost();
      return -1;
    }
  }
  // A full socket sends the rest on the next round; anything else is a broken connection.
  if (wl_display_flush(display) < 0 && errno != EAGAIN) {
    wl_display_cancel_read(display);
    ConnectionLost();
    return -1;
  }
  return wl_display_get_fd(display);
}

// Ends the read that PrepareWait announced. Reading only moves events from the socket to the
// queue; no listener runs here.
void FinishWait(bool readable) {
  if (!Connected()) return;
  wl_display* display = g_backend->display.get();
  if (!readable) {
    wl_display_cancel_read(display);
    return;
  }
  if (wl_display_read_events(display) < 0) ConnectionLost();
}

}  // namespace

bool DisplayIsOpen() { return g_backend != nullptr; }
Backend& State() { return *g_backend; }

// The program's own exit may have begun, and then the end returns: nothing is asked of
// the connection after that.
void ConnectionLost() {
  if (g_backend->lost) return;
  // Set before anything else, so that Connected refuses further work and a second call returns at
  // once if the exit below comes back.
  g_backend->lost = true;
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name,
               ConnectionError(g_backend->display.get(), g_backend->name.c_str()).c_str());
  linux_os::EndAbruptly(1);
}

// The compositor holds the input for a lock as the full-screen window shows.
bool HoldInputForLock(int, std::string&) { return true; }

bool WaylandDisplayOffersLayerShell() { return Available(); }

const platform::DisplayDriver& Driver() {
  static const platform::DisplayDriver driver{
      .name = "wayland",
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
      .screen_root_window = NoWindow,
      .watch_foreign_window = NoForeignWindow,
      .window_exists = WindowExists,
      .is_window_visible = IsWindowVisible,
      .get_window_rect = GetWindowRect,
      .apply_cursor = ApplyCursor,
      .get_cursor_pos = GetCursorPos,
      .read_arrived_events = ReadArrivedEvents,
      .prepare_wait = PrepareWait,
      .finish_wait = FinishWait,
      .do_chores = RepeatKeys,
  };
  return driver;
}

}  // namespace zendrel::wayland
