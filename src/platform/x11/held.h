#pragma once

#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>

#include <memory>
#include <utility>

// Holders of what we make on the display: each frees its own when it goes.
namespace zendrel::x11 {

// A resource of ours on the server, freed with its display's request.
template <class Id, auto Free>
class Held {
 public:
  Held() = default;
  Held(::Display* display, Id id) : display_(display), id_(id) {}
  Held(Held&& other) noexcept
      : display_(other.display_), id_(std::exchange(other.id_, Id{})) {}
  Held& operator=(Held&& other) noexcept {
    if (this != &other) {
      reset();
      display_ = other.display_;
      id_ = std::exchange(other.id_, Id{});
    }
    return *this;
  }
  ~Held() { reset(); }

  Id get() const { return id_; }
  explicit operator bool() const { return id_ != Id{}; }
  void reset() {
    if (id_ != Id{}) Free(display_, std::exchange(id_, Id{}));
  }

 private:
  ::Display* display_ = nullptr;
  Id id_{};
};

using HeldGc = Held<GC, XFreeGC>;
using HeldPixmap = Held<Pixmap, XFreePixmap>;
using HeldCursor = Held<Cursor, XFreeCursor>;
using HeldWindow = Held<Window, XDestroyWindow>;

struct DrawDestroyer {
  void operator()(XftDraw* draw) const { XftDrawDestroy(draw); }
};
using HeldDraw = std::unique_ptr<XftDraw, DrawDestroyer>;

}  // namespace zendrel::x11
