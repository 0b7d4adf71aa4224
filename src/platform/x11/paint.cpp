/*
 * Gives windows double-buffered painting and works out which drawable, visual, depth and size
 * drawing for a window should use. BeginPaint makes a pixmap filled with the background,
 * ResolveTarget points drawing at that pixmap for as long as it exists, and EndPaint copies it to
 * the window and drops it. The pixmaps, the attributes of foreign windows and the GCs are kept in
 * the shared paint state. Without a BeginPaint, drawing goes straight to the window and EndPaint
 * does nothing.
 */
#include <X11/Xlib.h>

#include <optional>
#include <unordered_map>
#include <utility>

#include "platform/platform.h"
#include "platform/x11/x11_state.h"

namespace zendrel {

namespace {

using platform::WindowHandle;

// For a window of ours, target.window keeps the handle while drawable becomes the present X
// window, since a remade window differs from its handle. A foreign window is asked about once; its
// cached size then stands until ForgetForeignWindow drops the entry.
bool DescribeWindow(Window window, x11::Target& target) {
  if (!x11::DisplayIsOpen() || !window) return false;
  const x11::Connection& x = x11::State().x;
  target.window = target.drawable = window;
  if (const x11::OwnWindow* own = x11::FindOwnWindow(window)) {
    target.drawable = own->window.get();
    target.root = x.root;
    target.visual = x.visual;
    target.depth = x.depth;
    target.colormap = x.colormap;
    target.width = own->width;
    target.height = own->height;
    target.foreign = false;
    return true;
  }
  std::unordered_map<Window, x11::ForeignWindow>& known = x11::State().paint.foreign;
  auto found = known.find(window);
  if (found == known.end()) {
    XWindowAttributes attributes;
    x11::ErrorTrap trap;
    const Status status = XGetWindowAttributes(x.display, window, &attributes);
    // The trap is finished first, whatever the status, and the attributes are read only after both
    // succeed. An InputOnly window cannot be drawn on.
    if (!trap.Finish() || !status || attributes.c_class != InputOutput) return false;
    const x11::ForeignWindow foreign{attributes.root,     attributes.visual, attributes.depth,
                                     attributes.colormap, attributes.width,  attributes.height};
    found = known.emplace(window, foreign).first;
  }
  target.root = found->second.root;
  target.visual = found->second.visual;
  target.depth = found->second.depth;
  target.colormap = found->second.colormap;
  target.width = found->second.width;
  target.height = found->second.height;
  target.foreign = true;
  return true;
}

// A GC serves every drawable of its screen and depth, so one of each pair is enough: a
// preview window can be on another screen than ours. It is made on a pixmap of ours on
// that screen: a foreign window could be gone and leave the GC unmade.
GC GcFor(const x11::Target& target) {
  const std::pair key{target.root, target.depth};
  auto& gcs = x11::State().paint.gcs;
  const auto found = gcs.find(key);
  if (found != gcs.end()) return found->second.get();
  Display* display = x11::State().x.display;
  const Pixmap sample =
      XCreatePixmap(display, target.root, 1, 1, static_cast<unsigned>(target.depth));
  GC gc = XCreateGC(display, sample, 0, nullptr);
  // A GC does not depend on the drawable it was made with, so the pixmap can go at once.
  XFreePixmap(display, sample);
  // Otherwise each XCopyArea with this GC would put GraphicsExpose or NoExpose events in the
  // queue.
  XSetGraphicsExposures(display, gc, False);
  gcs.emplace(key, x11::HeldGc(display, gc));
  return gc;
}

}  // namespace

x11::BackBuffer::BackBuffer(HeldPixmap made, int width, int height)
    : pixmap(std::move(made)), width(width), height(height) {}

// The body runs before the members are destroyed, so the pixmap is forgotten while it is still
// held.
x11::BackBuffer::~BackBuffer() { ForgetDrawable(pixmap.get()); }

// The back buffers, then the GCs in their order.
x11::PaintState::~PaintState() {
  buffers.clear();
  while (!gcs.empty()) gcs.erase(gcs.begin());
}

GC x11::TargetGc(const Target& target) { return GcFor(target); }

bool x11::ResolveTarget(Window window, Target& target) {
  if (!DescribeWindow(window, target)) return false;
  const auto& buffers = State().paint.buffers;
  const auto buffer = buffers.find(window);
  if (buffer != buffers.end()) {
    // The size is the one the buffer was made with, even if the window has been resized since.
    target.drawable = buffer->second.pixmap.get();
    target.width = buffer->second.width;
    target.height = buffer->second.height;
  }
  return true;
}

void x11::ForgetForeignWindow(Window window) {
  // Only a window that was in the cache has its drawable forgotten.
  if (State().paint.foreign.erase(window)) ForgetDrawable(window);
}

void x11::DiscardPaint(Window window) { State().paint.buffers.erase(window); }

// Our own windows cannot vanish under us, so only a foreign one costs a round trip.
void x11::BeginPaint(WindowHandle handle) {
  const Window window = handle;
  x11::Target target;
  // A second BeginPaint before EndPaint keeps the buffer and what is already drawn in it.
  if (!x11::DisplayIsOpen() || x11::State().paint.buffers.count(window) ||
      !DescribeWindow(window, target)) {
    return;
  }
  Display* display = x11::State().x.display;
  std::optional<x11::ErrorTrap> trap;
  if (target.foreign) trap.emplace();
  const Pixmap pixmap =
      XCreatePixmap(display, target.drawable, static_cast<unsigned>(target.width),
                    static_cast<unsigned>(target.height), static_cast<unsigned>(target.depth));
  // Nothing of the old picture shows through: the paint starts from the background.
  const x11::OwnWindow* own = x11::FindOwnWindow(window);
  GC gc = GcFor(target);
  // The GC is shared, so its foreground can be left over from other drawing. A foreign window gets
  // pixel 0.
  XSetForeground(display, gc, own ? own->background : 0);
  XFillRectangle(display, pixmap, gc, 0, 0, static_cast<unsigned>(target.width),
                 static_cast<unsigned>(target.height));
  if (trap && !trap->Finish()) {
    XFreePixmap(display, pixmap);
    // The next use then asks the server about the window afresh.
    x11::ForgetForeignWindow(window);
    return;
  }
  x11::State().paint.buffers.try_emplace(window, x11::HeldPixmap(display, pixmap), target.width,
                                         target.height);
}

void x11::EndPaint(WindowHandle handle) {
  if (!x11::DisplayIsOpen()) return;
  auto& buffers = x11::State().paint.buffers;
  const auto buffer = buffers.find(handle);
  if (buffer == buffers.end()) return;
  const Window window = handle;
  x11::Target target;
  // ResolveTarget would give the buffer itself as the destination.
  if (DescribeWindow(window, target)) {
    std::optional<x11::ErrorTrap> trap;
    if (target.foreign) trap.emplace();
    // The copy has the buffer's size: if a window grew from 300 to 400 pixels wide during the
    // paint, its right 100 columns are not copied to.
    XCopyArea(x11::State().x.display, buffer->second.pixmap.get(), target.drawable, GcFor(target),
              0, 0,
              static_cast<unsigned>(buffer->second.width),
              static_cast<unsigned>(buffer->second.height), 0, 0);
    if (trap && !trap->Finish()) x11::ForgetForeignWindow(window);
  }
  // The buffer goes even when the copy failed, so that the next BeginPaint starts a new one.
  buffers.erase(buffer);
  XFlush(x11::State().x.display);
}

}  // namespace zendrel
