// Prints what the Wayland back end finds at WAYLAND_DISPLAY, one fact a line, for the
// tests to compare; ends with 1 and the reason when it finds no usable compositor.
#include <cstdio>
#include <memory>
#include <string>

#include "platform/wayland/wayland_state.h"

int main() {
  using zendrel::wayland::Backend;
  std::printf("offers the layer shell: %s\n",
              zendrel::wayland::WaylandDisplayOffersLayerShell() ? "yes" : "no");
  std::string reason;
  const std::unique_ptr<Backend> backend = zendrel::wayland::OpenCompositor(reason);
  if (!backend) {
    std::fprintf(stderr, "zendrel-wayland-globals: %s\n", reason.c_str());
    return 1;
  }
  const auto& globals = backend->globals;
  const auto yes = [](bool bound) { return bound ? "yes" : "no"; };
  std::printf("xdg_wm_base: %s\n", yes(bool(globals.wm_base)));
  std::printf("zwlr_layer_shell_v1: %s\n", yes(bool(globals.layer_shell)));
  std::printf("zwlr_input_inhibit_manager_v1: %s\n", yes(bool(globals.input_inhibit)));
  std::printf("ext_session_lock_manager_v1: %s\n", yes(bool(globals.session_lock)));
  std::printf("seats: %zu\n", globals.seats.size());
  for (const auto& output : globals.outputs)
    std::printf("output %s %dx%d%s\n", output->connector.c_str(), output->width, output->height,
                output->described ? "" : " (not described)");
  return 0;
}
