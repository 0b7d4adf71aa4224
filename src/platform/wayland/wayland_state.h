#pragma once

#include <wayland-client.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ext-session-lock-v1-client-protocol.h"
#include "platform/wayland/held.h"
#include "platform/wayland/layer_shell.h"
#include "wlr-input-inhibitor-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

// What the Wayland files of the platform share: the connection to the compositor and
// the globals it offers.
namespace zendrel::wayland {

struct Output {
  std::uint32_t name = 0;  // the global's, as the registry announced it
  Held<wl_output, WL_OUTPUT_RELEASE, WL_OUTPUT_RELEASE_SINCE_VERSION> output;
  std::string connector;  // such as "HEADLESS-1"; only from version 4 on
  int width = 0;  // of its current mode, in pixels
  int height = 0;
  bool described = false;  // its first description is complete
};

struct Seat {
  std::uint32_t name = 0;
  Held<wl_seat, WL_SEAT_RELEASE, WL_SEAT_RELEASE_SINCE_VERSION> seat;
};

// Each null where the compositor does not offer it.
struct Globals {
  Forgotten<wl_compositor> compositor;
  Forgotten<wl_shm> shm;
  Held<xdg_wm_base, XDG_WM_BASE_DESTROY> wm_base;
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
};

// Connects to the compositor that WAYLAND_DISPLAY names and binds its globals, with the
// outputs described. Null with the reason when the variable is not set, no compositor
// answers, or it lacks what every surface of ours needs (wl_compositor, wl_shm).
std::unique_ptr<Backend> OpenCompositor(std::string& reason);

// The compositor that WAYLAND_DISPLAY names answers and offers the layer shell: the
// saver can cover its outputs.
bool WaylandDisplayOffersLayerShell();

}  // namespace zendrel::wayland
