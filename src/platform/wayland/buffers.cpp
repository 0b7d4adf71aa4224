/*
 * Gives each window a small set of shared-memory pictures to draw in and hands the finished ones
 * to the compositor. DrawingBuffer picks a free picture and brings it up to date, AddDamage
 * gathers what the drawing touched, and Present commits that area. A picture is busy from its
 * commit until the compositor's release event. Each one also keeps a stale box, the area where it
 * lags behind the window's latest picture, so that only this part is copied before it is reused.
 */
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/wayland/wayland_state.h"

namespace zendrel::wayland {

namespace {

void OnRelease(void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; }

const wl_buffer_listener kBufferListener = {OnRelease};

bool IsEmpty(const platform::Box& box) { return box.right <= box.left || box.bottom <= box.top; }

void Unite(platform::Box& into, const platform::Box& box) {
  if (IsEmpty(box)) return;
  // An empty box must not take part in the min and max: uniting {0,0,0,0} with {50,50,60,60} would
  // otherwise give {0,0,60,60}.
  if (IsEmpty(into)) {
    into = box;
    return;
  }
  into = {std::min(into.left, box.left), std::min(into.top, box.top),
          std::max(into.right, box.right), std::max(into.bottom, box.bottom)};
}

// Clips to the target's size only, so both pictures must have the same size.
void CopyRows(const Buffer& from, Buffer& to, const platform::Box& box) {
  const platform::Box clipped{std::max(box.left, 0), std::max(box.top, 0),
                              std::min(box.right, to.width), std::min(box.bottom, to.height)};
  if (IsEmpty(clipped)) return;
  const std::size_t bytes = static_cast<std::size_t>(clipped.right - clipped.left) * 4;
  for (int y = clipped.top; y < clipped.bottom; ++y) {
    std::memcpy(to.pixels + y * to.stride + clipped.left * 4,
                from.pixels + y * from.stride + clipped.left * 4, bytes);
  }
}

constexpr std::size_t kMostBuffers = 3;

}  // namespace

Buffer::~Buffer() {
  buffer.reset();
  if (pixels) munmap(pixels, size);
}

std::unique_ptr<Buffer> MakeBuffer(int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  auto made = std::make_unique<Buffer>();
  made->width = width;
  made->height = height;
  made->stride = static_cast<std::ptrdiff_t>(width) * 4;
  made->size = static_cast<std::size_t>(made->stride) * height;
  const int memory = memfd_create("zendrel-saver-pixels", MFD_CLOEXEC);
  if (memory < 0 || ftruncate(memory, static_cast<off_t>(made->size)) != 0) {
    std::fprintf(stderr, "%s: no memory for a %dx%d picture: %s\n", program_invocation_short_name,
                 width, height, std::strerror(errno));
    if (memory >= 0) close(memory);
    return nullptr;
  }
  void* mapped = mmap(nullptr, made->size, PROT_READ | PROT_WRITE, MAP_SHARED, memory, 0);
  if (mapped == MAP_FAILED) {
    std::fprintf(stderr, "%s: cannot map a %dx%d picture: %s\n", program_invocation_short_name,
                 width, height, std::strerror(errno));
    close(memory);
    return nullptr;
  }
  made->pixels = static_cast<std::uint8_t*>(mapped);
  wl_shm_pool* pool =
      wl_shm_create_pool(State().globals.shm.get(), memory, static_cast<std::int32_t>(made->size));
  made->buffer.reset(wl_shm_pool_create_buffer(pool, 0, width, height,
                                               static_cast<std::int32_t>(made->stride),
                                               WL_SHM_FORMAT_XRGB8888));
  wl_shm_pool_destroy(pool);
  // The mapping and the compositor's pool keep the memory alive without this descriptor.
  close(memory);
  // The listener holds the Buffer's raw address, so the object must stay where it is; the window's
  // vector therefore stores pointers, which can move when it grows.
  wl_buffer_add_listener(made->buffer.get(), &kBufferListener, made.get());
  return made;
}

Buffer* DrawingBuffer(OwnWindow& window) {
  // Until Present, further draws go on in the same picture and add to the same damage.
  if (window.drawing) return window.drawing;
  const int width = window.bounds.right - window.bounds.left;
  const int height = window.bounds.bottom - window.bounds.top;
  if (!window.buffers.empty() &&
      (window.buffers.front()->width != width || window.buffers.front()->height != height)) {
    window.buffers.clear();
    window.latest = nullptr;
  }
  Buffer* free = nullptr;
  for (const auto& buffer : window.buffers) {
    if (!buffer->busy) free = buffer.get();
  }
  if (!free && window.buffers.size() < kMostBuffers) {
    std::unique_ptr<Buffer> made = MakeBuffer(width, height);
    if (made) {
      // A new picture lacks everything drawn so far, so all of it counts as stale. With no latest
      // picture there is nothing to copy.
      if (window.latest) made->stale = {0, 0, width, height};
      free = made.get();
      window.buffers.push_back(std::move(made));
    }
  }
  // The compositor holds them all: drawing into the one it shows can tear a frame, but
  // loses nothing.
  if (!free) free = window.latest;
  if (!free) return nullptr;
  // If the last frame changed only {0,0,10,10}, a picture current before it gets just those 10
  // rows of 40 bytes.
  if (free != window.latest && window.latest) CopyRows(*window.latest, *free, free->stale);
  free->stale = {};
  window.drawing = free;
  window.damage = {};
  return free;
}

void AddDamage(OwnWindow& window, const platform::Box& box) { Unite(window.damage, box); }

void Present(OwnWindow& window) {
  Buffer* drawn = window.drawing;
  if (!drawn) return;
  window.drawing = nullptr;
  // The other pictures miss this frame's changes. Their stale boxes grow with each frame they sit
  // out, until they are drawn in again.
  for (const auto& buffer : window.buffers) {
    if (buffer.get() != drawn) Unite(buffer->stale, window.damage);
  }
  window.latest = drawn;
  // The bookkeeping above is done even when nothing can be committed, so a hidden window's drawing
  // is kept for ShowLatest.
  if (!window.shown || !window.shown->configured || IsEmpty(window.damage)) return;
  wl_surface* surface = window.shown->surface.get();
  wl_surface_attach(surface, drawn->buffer.get(), 0, 0);
  const platform::Box& damage = window.damage;
  wl_surface_damage_buffer(surface, damage.left, damage.top, damage.right - damage.left,
                           damage.bottom - damage.top);
  wl_surface_commit(surface);
  drawn->busy = true;
}

void ShowLatest(OwnWindow& window) {
  if (!window.shown) return;
  wl_surface* surface = window.shown->surface.get();
  if (window.latest) {
    wl_surface_attach(surface, window.latest->buffer.get(), 0, 0);
    wl_surface_damage_buffer(surface, 0, 0, window.latest->width, window.latest->height);
    window.latest->busy = true;
  }
  // Commits even without a picture, so that other pending surface state still takes effect.
  wl_surface_commit(surface);
}

}  // namespace zendrel::wayland
