#pragma once

#include <wayland-client.h>
#include <wayland-cursor.h>

#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ext-session-lock-v1-client-protocol.h"
#include "platform/wayland/held.h"
#include "platform/input_rules.h"
#include "platform/linux/key_text.h"
#include "platform/platform.h"
#include "platform/wayland/layer_shell.h"
#include "platform/wayland/text.h"
#include "wlr-input-inhibitor-unstable-v1-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

// What the Wayland files of the platform share: the connection to the compositor and
// the globals it offers.
namespace zendrel::wayland {

struct Output {
  std::uint32_t name = 0;  // the global's, as the registry announced it
  Held<wl_output, WL_OUTPUT_RELEASE, WL_OUTPUT_RELEASE_SINCE_VERSION> output;
  std::string connector;  // such as "HEADLESS-1"; only from version 4 on
  int x = 0;  // its place in the compositor's space
  int y = 0;
  int width = 0;  // of its current mode, in pixels
  int height = 0;
  bool described = false;  // its first description is complete
};

struct XkbKeymapUnref {
  void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
};
struct XkbStateUnref {
  void operator()(xkb_state* state) const { xkb_state_unref(state); }
};

struct Seat {
  std::uint32_t name = 0;
  Held<wl_seat, WL_SEAT_RELEASE, WL_SEAT_RELEASE_SINCE_VERSION> seat;
  Held<wl_keyboard, WL_KEYBOARD_RELEASE, WL_KEYBOARD_RELEASE_SINCE_VERSION> keyboard;
  Held<wl_pointer, WL_POINTER_RELEASE, WL_POINTER_RELEASE_SINCE_VERSION> pointer;
  std::unique_ptr<xkb_keymap, XkbKeymapUnref> keymap;
  std::unique_ptr<xkb_state, XkbStateUnref> keys;
  std::unique_ptr<linux_os::KeyText> text;  // made with the first keymap
  wl_surface* keyboard_focus = nullptr;
  // The key held down that repeats, as the compositor asks: so many a second, after a
  // delay in milliseconds.
  xkb_keycode_t repeat_key = 0;
  std::int32_t repeat_rate = 25, repeat_delay = 600;
  std::uint64_t repeat_at = 0;
  wl_surface* pointer_focus = nullptr;
  std::uint32_t pointer_serial = 0;  // of the last enter: what a cursor is set with
  platform::Point pointer_at;  // in the focused surface
  platform::MouseState buttons;
};

// A wl_buffer in memory of its own that both sides map.
struct Buffer {
  Buffer() = default;
  ~Buffer();
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

  Held<wl_buffer, WL_BUFFER_DESTROY> buffer;
  std::uint8_t* pixels = nullptr;
  std::size_t size = 0;
  int width = 0, height = 0;
  std::ptrdiff_t stride = 0;
  bool busy = false;  // attached, and the compositor has not released it
  platform::Box stale;  // what was drawn since it last showed, in another buffer
};

// A surface with the role that puts it on the screen.
struct Shown {
  Held<wl_surface, WL_SURFACE_DESTROY> surface;
  Held<wl_subsurface, WL_SUBSURFACE_DESTROY> subsurface;
  Held<zwlr_layer_surface_v1, ZWLR_LAYER_SURFACE_V1_DESTROY> layer;
  Held<xdg_surface, XDG_SURFACE_DESTROY> xdg;
  Held<xdg_toplevel, XDG_TOPLEVEL_DESTROY> toplevel;
  Held<zxdg_toplevel_decoration_v1, ZXDG_TOPLEVEL_DECORATION_V1_DESTROY> decoration;
  std::uint32_t output = 0;  // the output's global name, for a layer surface
  bool configured = false;
};

struct OwnWindow {
  platform::WindowHandle handle = 0;
  platform::WindowStyle style = platform::WindowStyle::kDialog;
  platform::Box bounds;  // on the screen; its size is the client area's
  std::string caption;
  bool visible = false;
  bool enabled = true;
  std::unique_ptr<Shown> shown;  // while visible
  // Two, and a third while the compositor holds both; drawing goes to one that is free,
  // brought up to date from the one that showed last.
  std::vector<std::unique_ptr<Buffer>> buffers;
  Buffer* latest = nullptr;
  Buffer* drawing = nullptr;
  platform::Box damage;  // of the drawing buffer, since it was taken
  bool painting = false;  // between BeginPaint and EndPaint
  bool lent = false;
};

// Black over an output other than the one the saver shows on.
struct Cover {
  std::unique_ptr<Shown> shown;
  std::unique_ptr<Buffer> black;
};

// Each null where the compositor does not offer it.
struct Globals {
  Forgotten<wl_compositor> compositor;
  Forgotten<wl_shm> shm;
  Held<wl_subcompositor, WL_SUBCOMPOSITOR_DESTROY> subcompositor;
  Held<xdg_wm_base, XDG_WM_BASE_DESTROY> wm_base;
  // The compositor's frame and title bar for our dialogs, where it draws them.
  Held<zxdg_decoration_manager_v1, ZXDG_DECORATION_MANAGER_V1_DESTROY> decorations;
  Held<zwlr_layer_shell_v1, ZWLR_LAYER_SHELL_V1_DESTROY, ZWLR_LAYER_SHELL_V1_DESTROY_SINCE_VERSION>
      layer_shell;
  // Input held while the password is asked: wlroots 0.15 has the first, newer
  // compositors the second.
  Forgotten<zwlr_input_inhibit_manager_v1> input_inhibit;
  Held<ext_session_lock_manager_v1, EXT_SESSION_LOCK_MANAGER_V1_DESTROY> session_lock;
  // In the order the compositor announced them; their listeners hold their addresses.
  std::vector<std::unique_ptr<Output>> outputs;
  std::vector<std::unique_ptr<Seat>> seats;
};

// What the back end has while the compositor is connected. Members go in reverse order:
// the globals before the registry they came from, the connection last.
struct Backend {
  explicit Backend(wl_display* connected) : display(connected) {}
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;

  HeldDisplay display;
  Forgotten<wl_registry> registry;
  Globals globals;
  std::unique_ptr<xkb_context, void (*)(xkb_context*)> xkb{nullptr, xkb_context_unref};
  std::string name;  // WAYLAND_DISPLAY's, for what is said when the connection fails
  bool lost = false;  // the connection broke: it is asked nothing more

  std::unordered_map<platform::WindowHandle, std::unique_ptr<OwnWindow>> windows;
  platform::WindowHandle next_handle = 1;
  std::unordered_map<std::uint32_t, Cover> covers;  // by output
  // Every surface of ours that takes input: the window whose input it is, and for a cover
  // the output it covers.
  struct InputOf {
    platform::WindowHandle window = 0;
    std::uint32_t cover_output = 0;
  };
  std::unordered_map<wl_surface*, InputOf> input_of;
  // The windows shown over the saver, in the order they came: the last one takes the keys
  // that come to the saver, as on X11 it takes over the grab.
  std::vector<platform::WindowHandle> over_full_screen;
  Held<zwlr_input_inhibitor_v1, ZWLR_INPUT_INHIBITOR_V1_DESTROY> inhibitor;
  platform::DoubleClickRule clicks;
  // Wayland tells where the pointer is only once it enters a surface of ours, which can
  // be after the saver has asked where it starts: moves then count from where it entered.
  platform::Point cursor;  // in screen coordinates
  bool cursor_known = false;
  bool cursor_asked_unknown = false;
  platform::Point cursor_offset;
  std::unique_ptr<wl_cursor_theme, void (*)(wl_cursor_theme*)> cursor_theme{
      nullptr, wl_cursor_theme_destroy};
  Held<wl_surface, WL_SURFACE_DESTROY> cursor_surface;
  TextRenderer text;
};

// Connects to the compositor that WAYLAND_DISPLAY names and binds its globals, with the
// outputs described. Null with the reason when the variable is not set, no compositor
// answers, or it lacks what every surface of ours needs (wl_compositor, wl_shm).
std::unique_ptr<Backend> OpenCompositor(std::string& reason);

// The compositor that WAYLAND_DISPLAY names answers and offers the layer shell: the
// saver can cover its outputs.
bool WaylandDisplayOffersLayerShell();

// The connection while the display is open: made by OpenDisplay, gone with CloseDisplay.
bool DisplayIsOpen();
Backend& State();

// The output the saver shows on: the first of those described; null when there is none.
Output* PrimaryOutput();
Output* FindOutput(std::uint32_t name);
OwnWindow* FindOwnWindow(platform::WindowHandle window);

// The outputs have changed: covers go over those there are now, and a saver whose output
// went away moves to the new primary one.
void NoteOutputsChanged();

// Buffers: one of the size in shared memory, null with a message when it cannot be made.
std::unique_ptr<Buffer> MakeBuffer(int width, int height);
// Where drawing on the window goes now: a free buffer, up to date, held until Present.
Buffer* DrawingBuffer(OwnWindow& window);
void AddDamage(OwnWindow& window, const platform::Box& box);
// Shows what was drawn, where the surface is ready for it.
void Present(OwnWindow& window);
// The window's surface got its first configure: it shows what it has.
void ShowLatest(OwnWindow& window);

// Seats: the keyboard and the pointer as they come and go.
void WatchSeat(Seat& seat);
// Queues the repeats of held keys that are due; the moment of the next, or 0.
std::uint64_t RepeatKeys(std::uint64_t now);
// Sets the pointer's image over our surface to the cursor counter's.
void ApplyCursorToPointer(Seat& seat);

// The connection broke: says why and ends the program.
void ConnectionLost();
std::string ConnectionError(wl_display* display, const char* name);

}  // namespace zendrel::wayland
