/*
 * Connects to the compositor and collects what it offers in a Backend. OpenCompositor makes the
 * connection and runs two round trips, during which the registry's events bind the globals, and
 * the outputs and seats get their listeners. The same listeners stay in place afterwards and keep
 * the lists of outputs and seats current. Outputs are known elsewhere by their registry number,
 * which FindOutput turns back into an object.
 */
#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/wayland/wayland_state.h"

namespace zendrel::wayland {

namespace {

// The newest version of each interface whose events we take.
constexpr std::uint32_t kCompositorVersion = 4;  // damage in buffer pixels
constexpr std::uint32_t kShmVersion = 1;
constexpr std::uint32_t kSubcompositorVersion = 1;
constexpr std::uint32_t kSeatVersion = 5;  // release
constexpr std::uint32_t kOutputVersion = 4;  // the connector's name
constexpr std::uint32_t kWmBaseVersion = 2;
constexpr std::uint32_t kDecorationVersion = 1;
constexpr std::uint32_t kLayerShellVersion = 4;  // destroy, keyboard interactivity on demand
constexpr std::uint32_t kInputInhibitVersion = 1;
constexpr std::uint32_t kSessionLockVersion = 1;

// The position is in the space that all outputs share; input on covers is shifted by the
// difference of two such positions.
void OnOutputGeometry(void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t,
                      std::int32_t, std::int32_t, const char*, const char*, std::int32_t) {
  auto* output = static_cast<Output*>(data);
  output->x = x;
  output->y = y;
}

void OnOutputMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width,
                  std::int32_t height, std::int32_t) {
  // A compositor may list modes that the output is not using; their sizes must not replace the
  // current one.
  if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
  auto* output = static_cast<Output*>(data);
  output->width = width;
  output->height = height;
}

void OnOutputDone(void* data, wl_output*) {
  // Geometry, mode and name arrive as separate events, and this one closes the batch. Until then
  // PrimaryOutput passes the output over.
  static_cast<Output*>(data)->described = true;
  NoteOutputsChanged();
}

void OnOutputScale(void*, wl_output*, std::int32_t) {}

void OnOutputName(void* data, wl_output*, const char* name) {
  static_cast<Output*>(data)->connector = name;
}

void OnOutputDescription(void*, wl_output*, const char*) {}

const wl_output_listener kOutputListener = {OnOutputGeometry, OnOutputMode,  OnOutputDone,
                                            OnOutputScale,    OnOutputName, OnOutputDescription};

// A client that does not answer is taken for hung, and its windows greyed or closed.
void OnPing(void*, xdg_wm_base* wm_base, std::uint32_t serial) { xdg_wm_base_pong(wm_base, serial); }

const xdg_wm_base_listener kWmBaseListener = {OnPing};

// Asking for more than is offered is a protocol error, and taking more than we know could bring
// events that our listeners have no entry for. With ours at 5, an offer of 9 is bound at 5 and an
// offer of 3 at 3.
template <class Proxy>
Proxy* Bind(wl_registry* registry, std::uint32_t name, const wl_interface& interface,
            std::uint32_t offered, std::uint32_t ours) {
  return static_cast<Proxy*>(wl_registry_bind(registry, name, &interface, std::min(offered, ours)));
}

// Binds a global that there is one of, the first time it is announced.
template <class Proxy, class Releaser>
void BindOnce(std::unique_ptr<Proxy, Releaser>& held, wl_registry* registry, std::uint32_t name,
              const wl_interface& interface, std::uint32_t offered, std::uint32_t ours) {
  if (!held) held.reset(Bind<Proxy>(registry, name, interface, offered, ours));
}

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version) {
  Globals& globals = static_cast<Backend*>(data)->globals;
  const std::string_view announced = interface;
  if (announced == wl_compositor_interface.name) {
    BindOnce(globals.compositor, registry, name, wl_compositor_interface, version,
             kCompositorVersion);
  } else if (announced == wl_shm_interface.name) {
    BindOnce(globals.shm, registry, name, wl_shm_interface, version, kShmVersion);
  } else if (announced == wl_subcompositor_interface.name) {
    BindOnce(globals.subcompositor, registry, name, wl_subcompositor_interface, version,
             kSubcompositorVersion);
  } else if (announced == xdg_wm_base_interface.name) {
    // BindOnce would not say whether it had bound, and the listener may be added only once to an
    // object.
    if (globals.wm_base) return;
    globals.wm_base.reset(
        Bind<xdg_wm_base>(registry, name, xdg_wm_base_interface, version, kWmBaseVersion));
    xdg_wm_base_add_listener(globals.wm_base.get(), &kWmBaseListener, nullptr);
  } else if (announced == zxdg_decoration_manager_v1_interface.name) {
    BindOnce(globals.decorations, registry, name, zxdg_decoration_manager_v1_interface, version,
             kDecorationVersion);
  } else if (announced == zwlr_layer_shell_v1_interface.name) {
    BindOnce(globals.layer_shell, registry, name, zwlr_layer_shell_v1_interface, version,
             kLayerShellVersion);
  } else if (announced == zwlr_input_inhibit_manager_v1_interface.name) {
    BindOnce(globals.input_inhibit, registry, name, zwlr_input_inhibit_manager_v1_interface,
             version, kInputInhibitVersion);
  } else if (announced == ext_session_lock_manager_v1_interface.name) {
    BindOnce(globals.session_lock, registry, name, ext_session_lock_manager_v1_interface, version,
             kSessionLockVersion);
  } else if (announced == wl_output_interface.name) {
    auto output = std::make_unique<Output>();
    // The registry's number is the only thing a later removal names.
    output->name = name;
    output->output.reset(
        Bind<wl_output>(registry, name, wl_output_interface, version, kOutputVersion));
    // The listener is given the Output's own address. Moving the unique_ptr into the list leaves
    // the object where it is, even when the list grows.
    wl_output_add_listener(output->output.get(), &kOutputListener, output.get());
    globals.outputs.push_back(std::move(output));
  } else if (announced == wl_seat_interface.name) {
    auto seat = std::make_unique<Seat>();
    seat->name = name;
    seat->seat.reset(Bind<wl_seat>(registry, name, wl_seat_interface, version, kSeatVersion));
    WatchSeat(*seat);
    globals.seats.push_back(std::move(seat));
  }
}

// Outputs and seats come and go while we run (a monitor unplugged); the globals that
// there is one of stay as long as the compositor does.
void OnGlobalRemove(void* data, wl_registry*, std::uint32_t name) {
  Globals& globals = static_cast<Backend*>(data)->globals;
  // The removal does not say what kind of object went, so a change in the count shows whether it
  // was an output.
  const std::size_t outputs = globals.outputs.size();
  std::erase_if(globals.outputs, [name](const auto& output) { return output->name == name; });
  std::erase_if(globals.seats, [name](const auto& seat) { return seat->name == name; });
  if (globals.outputs.size() != outputs) NoteOutputsChanged();
}

const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

// A compositor that takes the connection but never answers must not hold the start.
constexpr int kAnswerMs = 2000;

void OnSyncDone(void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }

const wl_callback_listener kSyncListener = {OnSyncDone};

// Kept apart because a late compositor leaves no error on the connection to report, while a broken
// one does.
enum class Answer { kAnswered, kBroken, kLate };

// wl_display_roundtrip with a deadline: every event the compositor sends up to its answer
// is dispatched.
Answer RoundTrip(wl_display* display, std::uint64_t deadline) {
  // The compositor answers requests in order, so when the sync is done, the events caused by
  // everything asked before it have come. The flag lives on this stack frame; the callback is
  // destroyed before the return on every path, so nothing writes to it later.
  bool done = false;
  wl_callback* sync = wl_display_sync(display);
  wl_callback_add_listener(sync, &kSyncListener, &done);
  Answer answer = Answer::kAnswered;
  while (!done) {
    // A refusal means that events are already queued. Dispatching them may set done, so the loop's
    // condition is looked at again before any wait.
    if (wl_display_prepare_read(display) != 0) {
      if (wl_display_dispatch_pending(display) < 0) answer = Answer::kBroken;
      if (answer != Answer::kAnswered) break;
      continue;
    }
    const std::uint64_t now = platform::TickCount();
    // The deadline is tested before the subtraction below, which is unsigned and would wrap if it
    // had passed. Leaving here must also give up the prepared read.
    if ((wl_display_flush(display) < 0 && errno != EAGAIN) || now >= deadline) {
      wl_display_cancel_read(display);
      answer = now >= deadline ? Answer::kLate : Answer::kBroken;
      break;
    }
    pollfd connection{wl_display_get_fd(display), POLLIN, 0};
    // The wait is above 0 and at most the 2000 ms of the deadline, so it can be neither endless
    // nor overflow an int.
    if (poll(&connection, 1, static_cast<int>(deadline - now)) <= 0) {
      // A signal's wake among them: the deadline decides.
      wl_display_cancel_read(display);
      continue;
    }
    // Reading only fills the queue; the dispatch is what runs the listeners and sets done.
    if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0) {
      answer = Answer::kBroken;
      break;
    }
  }
  wl_callback_destroy(sync);
  return answer;
}

}  // namespace

// Must be called while the display still exists, since the error is kept in it.
std::string ConnectionError(wl_display* display, const char* name) {
  const int error = wl_display_get_error(display);
  std::string reason = std::string("lost the connection to Wayland display ") + name;
  std::uint32_t code = 0;
  const wl_interface* interface = nullptr;
  // EPROTO means that the compositor rejected a request of ours; only then are there an interface
  // and a code to ask for.
  if (error == EPROTO) {
    code = wl_display_get_protocol_error(display, &interface, nullptr);
    // Error codes are numbered for each interface separately, so the code means this only together
    // with the interface.
    if (interface == &zwlr_input_inhibit_manager_v1_interface &&
        code == ZWLR_INPUT_INHIBIT_MANAGER_V1_ERROR_ALREADY_INHIBITED) {
      return reason + ": another program holds the compositor's input (a locker runs)";
    }
    return reason + ": protocol error " + std::to_string(code) + " on " +
           (interface ? interface->name : "an unknown object");
  }
  return reason + ": " + std::strerror(error);
}

// Returns a Backend with at least a compositor, shared memory and subcompositors, or null with the
// reason filled in. A missing layer shell is no failure here; the driver decides about that.
std::unique_ptr<Backend> OpenCompositor(std::string& reason) {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  // Tested first because libwayland would otherwise try its default name, wayland-0, and might
  // join a session that nobody named.
  if (!name || !*name) {
    reason = "no Wayland display: WAYLAND_DISPLAY is not set";
    return nullptr;
  }
  wl_display* display = wl_display_connect(name);
  if (!display) {
    reason = std::string("cannot connect to Wayland display ") + name + ": " + std::strerror(errno);
    return nullptr;
  }
  // From here the Backend owns the display, so each failed return below also disconnects. Its
  // address goes to the registry's listener, which is why it must stay on the heap in one place.
  auto backend = std::make_unique<Backend>(display);
  backend->name = name;
  backend->xkb.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
  backend->registry.reset(wl_display_get_registry(display));
  wl_registry_add_listener(backend->registry.get(), &kRegistryListener, backend.get());
  // The first round brings the globals, the second what the outputs bound in it are.
  const std::uint64_t deadline = platform::TickCount() + kAnswerMs;
  for (int round = 0; round < 2; ++round) {
    const Answer answer = RoundTrip(display, deadline);
    if (answer == Answer::kLate) {
      reason = std::string("the compositor of Wayland display ") + name +
               " did not answer within 2 seconds";
      return nullptr;
    }
    if (answer == Answer::kBroken) {
      // The reason is built before the return destroys the Backend and the display with it.
      reason = ConnectionError(display, name);
      return nullptr;
    }
  }
  const Globals& globals = backend->globals;
  const char* missing = !globals.compositor      ? wl_compositor_interface.name
                        : !globals.shm           ? wl_shm_interface.name
                        : !globals.subcompositor ? wl_subcompositor_interface.name
                                                 : nullptr;
  if (missing) {
    reason = std::string("the compositor of Wayland display ") + name + " offers no " + missing;
    return nullptr;
  }
  return backend;
}

// Takes the first output, in the order of announcement, that is fully described and has a current
// mode. The result is null before the first description and after the last output has gone.
Output* PrimaryOutput() {
  for (const auto& output : State().globals.outputs) {
    if (output->described && output->width > 0) return output.get();
  }
  return nullptr;
}

// Null once the output has been unplugged, so callers must test the result each time.
Output* FindOutput(std::uint32_t name) {
  for (const auto& output : State().globals.outputs) {
    if (output->name == name) return output.get();
  }
  return nullptr;
}

}  // namespace zendrel::wayland
