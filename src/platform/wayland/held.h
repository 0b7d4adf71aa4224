#pragma once

#include <wayland-client-core.h>

#include <cstdint>
#include <memory>

// Holders of the protocol objects we make: each tells the compositor it is done with its
// own when it goes.
namespace zendrel::wayland {

// Ends an object with its interface's destructor request. That request came with a later
// version of some interfaces: an object bound at an older one is only forgotten on our
// side, which is all those versions know.
template <std::uint32_t Opcode, std::uint32_t Since>
struct Releaser {
  template <class Proxy>
  void operator()(Proxy* object) const {
    auto* proxy = reinterpret_cast<wl_proxy*>(object);
    const std::uint32_t version = wl_proxy_get_version(proxy);
    if (version >= Since)
      wl_proxy_marshal_flags(proxy, Opcode, nullptr, version, WL_MARSHAL_FLAG_DESTROY);
    else
      wl_proxy_destroy(proxy);
  }
};

template <class Proxy, std::uint32_t Opcode, std::uint32_t Since = 1>
using Held = std::unique_ptr<Proxy, Releaser<Opcode, Since>>;

// For interfaces without a destructor request.
struct Forgetter {
  template <class Proxy>
  void operator()(Proxy* object) const {
    wl_proxy_destroy(reinterpret_cast<wl_proxy*>(object));
  }
};

template <class Proxy>
using Forgotten = std::unique_ptr<Proxy, Forgetter>;

struct Disconnecter {
  void operator()(wl_display* display) const { wl_display_disconnect(display); }
};
using HeldDisplay = std::unique_ptr<wl_display, Disconnecter>;

}  // namespace zendrel::wayland
