#include <X11/Xlib.h>

#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

#include "platform/platform.h"
#include "platform/x11/x11_state.h"

namespace zendrel {

namespace {

// What a foreign window is, asked once: the preview draws on one every tick.
struct ForeignWindow {
  Window root;
  Visual* visual;
  int depth;
  Colormap colormap;
  int width, height;
};

struct BackBuffer {
  Pixmap pixmap;
  int width, height;
};

std::unordered_map<Window, ForeignWindow> g_foreign;
std::unordered_map<Window, BackBuffer> g_buffers;
std::map<std::pair<Window, int>, GC> g_gcs;  // by root window and depth

bool DescribeWindow(Window window, x11::Target& target) {
  const x11::Connection& x = x11::g_x;
  if (!x.display || !window) return false;
  target.window = target.drawable = window;
  if (const x11::OwnWindow* own = x11::FindOwnWindow(window)) {
    target.root = x.root;
    target.visual = x.visual;
    target.depth = x.depth;
    target.colormap = x.colormap;
    target.width = own->width;
    target.height = own->height;
    target.foreign = false;
    return true;
  }
  auto found = g_foreign.find(window);
  if (found == g_foreign.end()) {
    XWindowAttributes attributes;
    x11::ErrorTrap trap;
    const Status status = XGetWindowAttributes(x.display, window, &attributes);
    if (!trap.Finish() || !status || attributes.c_class != InputOutput) return false;
    const ForeignWindow foreign{attributes.root,     attributes.visual, attributes.depth,
                                attributes.colormap, attributes.width,  attributes.height};
    found = g_foreign.emplace(window, foreign).first;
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
  const auto found = g_gcs.find(key);
  if (found != g_gcs.end()) return found->second;
  Display* display = x11::g_x.display;
  const Pixmap sample =
      XCreatePixmap(display, target.root, 1, 1, static_cast<unsigned>(target.depth));
  GC gc = XCreateGC(display, sample, 0, nullptr);
  XFreePixmap(display, sample);
  XSetGraphicsExposures(display, gc, False);
  g_gcs.emplace(key, gc);
  return gc;
}

void FreeBackBuffer(std::unordered_map<Window, BackBuffer>::iterator buffer) {
  x11::ForgetDrawable(buffer->second.pixmap);
  XFreePixmap(x11::g_x.display, buffer->second.pixmap);
  g_buffers.erase(buffer);
}

}  // namespace

GC x11::TargetGc(const Target& target) { return GcFor(target); }

bool x11::ResolveTarget(Window window, Target& target) {
  if (!DescribeWindow(window, target)) return false;
  const auto buffer = g_buffers.find(window);
  if (buffer != g_buffers.end()) {
    target.drawable = buffer->second.pixmap;
    target.width = buffer->second.width;
    target.height = buffer->second.height;
  }
  return true;
}

void x11::ForgetForeignWindow(Window window) {
  if (g_foreign.erase(window)) ForgetDrawable(window);
}

void x11::ReleasePaint() {
  for (auto it = g_buffers.begin(); it != g_buffers.end(); it = g_buffers.begin()) FreeBackBuffer(it);
  for (const auto& [key, gc] : g_gcs) XFreeGC(x11::g_x.display, gc);
  g_gcs.clear();
  g_foreign.clear();
}

void x11::DiscardPaint(Window window) {
  const auto buffer = g_buffers.find(window);
  if (buffer != g_buffers.end()) FreeBackBuffer(buffer);
}

// Our own windows cannot vanish under us, so only a foreign one costs a round trip.
void platform::BeginPaint(WindowHandle handle) {
  const Window window = handle;
  x11::Target target;
  if (g_buffers.count(window) || !DescribeWindow(window, target)) return;
  Display* display = x11::g_x.display;
  std::optional<x11::ErrorTrap> trap;
  if (target.foreign) trap.emplace();
  const Pixmap pixmap =
      XCreatePixmap(display, window, static_cast<unsigned>(target.width),
                    static_cast<unsigned>(target.height), static_cast<unsigned>(target.depth));
  // Nothing of the old picture shows through: the paint starts from the background.
  const x11::OwnWindow* own = x11::FindOwnWindow(window);
  GC gc = GcFor(target);
  XSetForeground(display, gc, own ? own->background : 0);
  XFillRectangle(display, pixmap, gc, 0, 0, static_cast<unsigned>(target.width),
                 static_cast<unsigned>(target.height));
  if (trap && !trap->Finish()) {
    XFreePixmap(display, pixmap);
    x11::ForgetForeignWindow(window);
    return;
  }
  g_buffers.emplace(window, BackBuffer{pixmap, target.width, target.height});
}

void platform::EndPaint(WindowHandle handle) {
  const auto buffer = g_buffers.find(handle);
  if (buffer == g_buffers.end()) return;
  const Window window = handle;
  x11::Target target;
  if (DescribeWindow(window, target)) {
    std::optional<x11::ErrorTrap> trap;
    if (target.foreign) trap.emplace();
    XCopyArea(x11::g_x.display, buffer->second.pixmap, window, GcFor(target), 0, 0,
              static_cast<unsigned>(buffer->second.width),
              static_cast<unsigned>(buffer->second.height), 0, 0);
    if (trap && !trap->Finish()) x11::ForgetForeignWindow(window);
  }
  FreeBackBuffer(buffer);
  XFlush(x11::g_x.display);
}

}  // namespace zendrel
