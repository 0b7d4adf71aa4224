#include <wayland-client.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/display_driver.h"
#include "platform/linux/fonts.h"
#include "platform/wayland/driver.h"
#include "platform/wayland/wayland_state.h"

namespace zendrel::wayland {

namespace {

using platform::WindowHandle;
using platform::WindowStyle;

constexpr const char* kAppId = "zendrel-saver";
constexpr std::uint32_t kAllEdges =
    ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
    ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT;

int Width(const platform::Box& box) { return box.right - box.left; }
int Height(const platform::Box& box) { return box.bottom - box.top; }

std::string Utf8(const std::string& latin1) {
  std::string utf8;
  linux_os::Latin1ToUtf8(latin1, utf8);
  return utf8;
}

// The listeners get the window's handle, not its address: a window destroyed while an
// event for it is on the way is then simply not found.
void* AsData(WindowHandle window) { return reinterpret_cast<void*>(window); }
OwnWindow* FromData(void* data) {
  return DisplayIsOpen() ? FindOwnWindow(reinterpret_cast<WindowHandle>(data)) : nullptr;
}

void FollowOutputsWithCovers(const OwnWindow* full_screen);

void Configured(OwnWindow& window) {
  window.shown->configured = true;
  ShowLatest(window);
  platform::QueuePaint(window.handle);
  if (window.style == platform::WindowStyle::kFullScreen) FollowOutputsWithCovers(&window);
}

void OnLayerConfigure(void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial,
                      std::uint32_t, std::uint32_t) {
  zwlr_layer_surface_v1_ack_configure(layer, serial);
  OwnWindow* window = FromData(data);
  if (window && window->shown && !window->shown->configured) Configured(*window);
}

// The compositor took the surface away, its output with it: the saver moves to the
// output that is now the first.
void OnLayerClosed(void* data, zwlr_layer_surface_v1*) {
  OwnWindow* window = FromData(data);
  if (!window || !window->shown) return;
  window->shown->output = 0;
  NoteOutputsChanged();
}

const zwlr_layer_surface_v1_listener kLayerListener = {OnLayerConfigure, OnLayerClosed};

void OnXdgConfigure(void* data, xdg_surface* surface, std::uint32_t serial) {
  xdg_surface_ack_configure(surface, serial);
  OwnWindow* window = FromData(data);
  if (window && window->shown && !window->shown->configured) Configured(*window);
}

const xdg_surface_listener kXdgListener = {OnXdgConfigure};

// The window keeps the size it has: a dialog's is fixed.
void OnToplevelConfigure(void*, xdg_toplevel*, std::int32_t, std::int32_t, wl_array*) {}

void OnToplevelClose(void* data, xdg_toplevel*) {
  if (OwnWindow* window = FromData(data)) {
    platform::QueueMessage(platform::Message{window->handle, platform::WM_CLOSE, 0, 0});
  }
}

// Only from versions of xdg_wm_base later than ours.
void OnToplevelBounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
void OnToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}

const xdg_toplevel_listener kToplevelListener = {OnToplevelConfigure, OnToplevelClose,
                                                 OnToplevelBounds, OnToplevelCapabilities};

wl_surface* NewSurface(std::unique_ptr<Shown>& shown, WindowHandle window,
                       std::uint32_t cover_output = 0) {
  shown = std::make_unique<Shown>();
  shown->surface.reset(wl_compositor_create_surface(State().globals.compositor.get()));
  State().input_of[shown->surface.get()] = {window, cover_output};
  return shown->surface.get();
}

void ForgetSurface(std::unique_ptr<Shown>& shown) {
  if (!shown) return;
  Backend& state = State();
  wl_surface* surface = shown->surface.get();
  state.input_of.erase(surface);
  for (const auto& seat : state.globals.seats) {
    if (seat->keyboard_focus == surface) seat->keyboard_focus = nullptr;
    if (seat->pointer_focus == surface) seat->pointer_focus = nullptr;
  }
  shown.reset();
}

// The whole output, on its overlay layer: over every window and panel. Its size is the
// output's, as the compositor's configure says.
zwlr_layer_surface_v1* MakeLayer(Shown& shown, Output* output, std::uint32_t keyboard) {
  shown.output = output ? output->name : 0;
  zwlr_layer_surface_v1* layer = zwlr_layer_shell_v1_get_layer_surface(
      State().globals.layer_shell.get(), shown.surface.get(), output ? output->output.get() : nullptr,
      ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, kAppId);
  shown.layer.reset(layer);
  zwlr_layer_surface_v1_set_anchor(layer, kAllEdges);
  zwlr_layer_surface_v1_set_exclusive_zone(layer, -1);
  zwlr_layer_surface_v1_set_keyboard_interactivity(layer, keyboard);
  zwlr_layer_surface_v1_set_size(layer, 0, 0);
  return layer;
}

OwnWindow* VisibleFullScreen() {
  for (const auto& [handle, window] : State().windows) {
    if (window->style == WindowStyle::kFullScreen && window->visible) return window.get();
  }
  return nullptr;
}

void ShowFullScreen(OwnWindow& window) {
  NewSurface(window.shown, window.handle);
  zwlr_layer_surface_v1* layer = MakeLayer(*window.shown, PrimaryOutput(),
                                           ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
  zwlr_layer_surface_v1_add_listener(layer, &kLayerListener, AsData(window.handle));
  wl_surface_commit(window.shown->surface.get());
}

// A window shown over the saver must be over it, where no window of the desktop's can
// be. A newer surface of the overlay layer can go under an older one (sway 1.7 stacks
// them so), so it is a part of the saver's own surface, placed on it; the saver's keys
// are its keys while it shows.
void ShowOverFullScreen(OwnWindow& window, const OwnWindow& full_screen) {
  Backend& state = State();
  wl_surface* surface = NewSurface(window.shown, window.handle);
  wl_surface* parent = full_screen.shown->surface.get();
  window.shown->subsurface.reset(
      wl_subcompositor_get_subsurface(state.globals.subcompositor.get(), surface, parent));
  window.shown->output = full_screen.shown->output;
  wl_subsurface_set_position(window.shown->subsurface.get(), window.bounds.left, window.bounds.top);
  wl_subsurface_set_desync(window.shown->subsurface.get());
  state.over_full_screen.push_back(window.handle);
  Configured(window);
  wl_surface_commit(parent);
}

void ShowToplevel(OwnWindow& window) {
  Backend& state = State();
  wl_surface* surface = NewSurface(window.shown, window.handle);
  window.shown->xdg.reset(xdg_wm_base_get_xdg_surface(state.globals.wm_base.get(), surface));
  xdg_surface_add_listener(window.shown->xdg.get(), &kXdgListener, AsData(window.handle));
  xdg_toplevel* toplevel = xdg_surface_get_toplevel(window.shown->xdg.get());
  window.shown->toplevel.reset(toplevel);
  xdg_toplevel_add_listener(toplevel, &kToplevelListener, AsData(window.handle));
  xdg_toplevel_set_title(toplevel, Utf8(window.caption).c_str());
  xdg_toplevel_set_app_id(toplevel, kAppId);
  // A frame with the caption and a close box, as a dialog has on X11 and Windows.
  if (state.globals.decorations) {
    window.shown->decoration.reset(
        zxdg_decoration_manager_v1_get_toplevel_decoration(state.globals.decorations.get(), toplevel));
    zxdg_toplevel_decoration_v1_set_mode(window.shown->decoration.get(),
                                         ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
  }
  // A fixed size: tiling compositors float such a window, as a dialog.
  xdg_toplevel_set_min_size(toplevel, Width(window.bounds), Height(window.bounds));
  xdg_toplevel_set_max_size(toplevel, Width(window.bounds), Height(window.bounds));
  wl_surface_commit(surface);
}

Cover* FindCover(void* data) {
  if (!DisplayIsOpen()) return nullptr;
  const auto found = State().covers.find(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(data)));
  return found == State().covers.end() ? nullptr : &found->second;
}

// The buffer is never written: black from the memory's zeros. It shows at the size the
// compositor gives.
void OnCoverConfigure(void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial,
                      std::uint32_t width, std::uint32_t height) {
  zwlr_layer_surface_v1_ack_configure(layer, serial);
  Cover* cover = FindCover(data);
  if (!cover || !cover->shown) return;
  if (!cover->black || cover->black->width != static_cast<int>(width) ||
      cover->black->height != static_cast<int>(height)) {
    cover->black = MakeBuffer(static_cast<int>(width), static_cast<int>(height));
  }
  wl_surface* surface = cover->shown->surface.get();
  if (cover->black) wl_surface_attach(surface, cover->black->buffer.get(), 0, 0);
  wl_surface_damage_buffer(surface, 0, 0, static_cast<std::int32_t>(width),
                           static_cast<std::int32_t>(height));
  wl_surface_commit(surface);
}

void OnCoverClosed(void*, zwlr_layer_surface_v1*) {}

const zwlr_layer_surface_v1_listener kCoverListener = {OnCoverConfigure, OnCoverClosed};

// Its input is the saver's.
void MakeCover(std::uint32_t output_name, Cover& cover, WindowHandle full_screen) {
  NewSurface(cover.shown, full_screen, output_name);
  zwlr_layer_surface_v1* layer = MakeLayer(*cover.shown, FindOutput(output_name),
                                           ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
  zwlr_layer_surface_v1_add_listener(layer, &kCoverListener,
                                     reinterpret_cast<void*>(static_cast<std::uintptr_t>(output_name)));
  wl_surface_commit(cover.shown->surface.get());
}

void FollowOutputsWithCovers(const OwnWindow* full_screen) {
  Backend& state = State();
  const std::uint32_t saver_output = full_screen && full_screen->shown ? full_screen->shown->output : 0;
  // The cover of an output that the saver moves to stays until the saver shows there:
  // no frame of the desktop comes between.
  const bool saver_shows = full_screen && full_screen->shown && full_screen->shown->configured;
  for (auto entry = state.covers.begin(); entry != state.covers.end();) {
    const bool keep = full_screen && FindOutput(entry->first) &&
                      (entry->first != saver_output || !saver_shows);
    if (keep) {
      ++entry;
      continue;
    }
    ForgetSurface(entry->second.shown);
    entry = state.covers.erase(entry);
  }
  if (!full_screen) return;
  for (const auto& output : state.globals.outputs) {
    if (!output->described || output->name == saver_output || state.covers.count(output->name))
      continue;
    MakeCover(output->name, state.covers[output->name], full_screen->handle);
  }
}

// While the saver shows with the password asked, only our surfaces take input.
void HoldInput(bool hold) {
  Backend& state = State();
  if (!hold) {
    state.inhibitor.reset();
    return;
  }
  if (state.inhibitor || platform::ReadPasswordSetting() != platform::PasswordSetting::kOn) return;
  if (!state.globals.input_inhibit) {
    // A lock that the compositor's own key bindings can get round must not pass for one.
    std::fprintf(stderr,
                 "%s: this compositor offers no zwlr_input_inhibit_manager_v1: its own key "
                 "bindings still work while the saver asks for the password\n",
                 program_invocation_short_name);
    return;
  }
  state.inhibitor.reset(zwlr_input_inhibit_manager_v1_get_inhibitor(state.globals.input_inhibit.get()));
}

}  // namespace

OwnWindow* FindOwnWindow(WindowHandle window) {
  const auto found = State().windows.find(window);
  return found == State().windows.end() ? nullptr : found->second.get();
}

void NoteOutputsChanged() {
  if (!DisplayIsOpen()) return;
  OwnWindow* full_screen = VisibleFullScreen();
  if (!full_screen) return;
  const Output* primary = PrimaryOutput();
  if (primary && full_screen->shown && full_screen->shown->output != primary->name) {
    // Its output went away: it shows anew on the first, which tells every window of ours
    // the screen's new size, as a display change does.
    ForgetSurface(full_screen->shown);
    ShowFullScreen(*full_screen);
    for (const auto& [handle, window] : State().windows) {
      platform::QueueMessage(platform::Message{handle, platform::WM_DISPLAYCHANGE, 0,
                                               platform::MakePointParam(primary->width, primary->height)});
    }
  }
  FollowOutputsWithCovers(full_screen);
}

WindowHandle CreateWindow(const platform::WindowSetup& setup) {
  if (!DisplayIsOpen()) return 0;
  Backend& state = State();
  auto window = std::make_unique<OwnWindow>();
  window->handle = state.next_handle++;
  window->style = setup.style;
  window->bounds = setup.bounds;
  window->caption = setup.caption;
  const WindowHandle handle = window->handle;
  state.windows.emplace(handle, std::move(window));
  return handle;
}

void DestroyWindow(WindowHandle handle) {
  if (!DisplayIsOpen() || !FindOwnWindow(handle)) return;
  SetWindowVisible(handle, false);
  platform::DropQueuedMessages(handle);
  if (State().clicks.window() == handle) State().clicks.Forget();
  State().windows.erase(handle);
}

void SetWindowBounds(WindowHandle handle, const platform::Box& bounds) {
  OwnWindow* window = DisplayIsOpen() ? FindOwnWindow(handle) : nullptr;
  if (!window) return;
  const bool resized = Width(bounds) != Width(window->bounds) || Height(bounds) != Height(window->bounds);
  window->bounds = bounds;
  if (!window->shown) return;
  if (window->shown->subsurface) {
    wl_subsurface_set_position(window->shown->subsurface.get(), bounds.left, bounds.top);
    if (const OwnWindow* full_screen = VisibleFullScreen(); full_screen && full_screen->shown) {
      wl_surface_commit(full_screen->shown->surface.get());
    }
  } else if (window->shown->toplevel && resized) {
    xdg_toplevel_set_min_size(window->shown->toplevel.get(), Width(bounds), Height(bounds));
    xdg_toplevel_set_max_size(window->shown->toplevel.get(), Width(bounds), Height(bounds));
  }
  if (resized) platform::QueuePaint(handle);
  else wl_surface_commit(window->shown->surface.get());
}

void SetWindowCaption(WindowHandle handle, const std::string& caption) {
  OwnWindow* window = DisplayIsOpen() ? FindOwnWindow(handle) : nullptr;
  if (!window) return;
  window->caption = caption;
  if (window->shown && window->shown->toplevel) {
    xdg_toplevel_set_title(window->shown->toplevel.get(), Utf8(caption).c_str());
  }
}

void SetWindowVisible(WindowHandle handle, bool visible) {
  OwnWindow* window = DisplayIsOpen() ? FindOwnWindow(handle) : nullptr;
  if (!window || window->visible == visible) return;
  Backend& state = State();
  if (!visible) {
    window->visible = false;
    std::erase(state.over_full_screen, handle);
    ForgetSurface(window->shown);
    window->drawing = nullptr;
    window->painting = window->lent = false;
    if (window->style == WindowStyle::kFullScreen) {
      FollowOutputsWithCovers(VisibleFullScreen());
      if (!VisibleFullScreen()) {
        HoldInput(false);
        state.cursor_offset = {};
        state.cursor_asked_unknown = false;
      }
    }
    wl_display_flush(state.display.get());
    return;
  }
  const OwnWindow* full_screen = VisibleFullScreen();
  window->visible = true;
  if (window->style == WindowStyle::kFullScreen) {
    // Where the pointer was over a dialog says nothing of where it is on the screen.
    state.cursor_known = false;
    ShowFullScreen(*window);
    FollowOutputsWithCovers(window);
    HoldInput(true);
  } else if (full_screen && full_screen->shown) {
    ShowOverFullScreen(*window, *full_screen);
  } else {
    ShowToplevel(*window);
  }
  wl_display_flush(state.display.get());
}

void InvalidateWindow(WindowHandle handle) {
  const OwnWindow* window = DisplayIsOpen() ? FindOwnWindow(handle) : nullptr;
  if (window && window->visible) platform::QueuePaint(handle);
}

void SetWindowEnabled(WindowHandle handle, bool enabled) {
  if (OwnWindow* window = DisplayIsOpen() ? FindOwnWindow(handle) : nullptr) window->enabled = enabled;
}

bool WindowExists(WindowHandle handle) { return DisplayIsOpen() && FindOwnWindow(handle); }

bool IsWindowVisible(WindowHandle handle) {
  const OwnWindow* window = DisplayIsOpen() ? FindOwnWindow(handle) : nullptr;
  return window && window->visible;
}

bool GetWindowRect(WindowHandle handle, platform::Box& box) {
  const OwnWindow* window = DisplayIsOpen() ? FindOwnWindow(handle) : nullptr;
  if (!window) return false;
  box = window->bounds;
  return true;
}

}  // namespace zendrel::wayland
