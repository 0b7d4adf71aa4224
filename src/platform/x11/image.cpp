#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/platform.h"
#include "platform/x11/convert.h"
#include "platform/x11/x11_state.h"

namespace zendrel {

namespace {

using platform::LentPixels;
using platform::PixelRows;
using platform::WindowHandle;

// A larger rectangle, a whole-screen paint among them, goes in bands of at most this
// many bytes (at 32 bits a pixel), so that no image of ours has to hold a whole screen.
// The tile of a tick is well below it and goes in one piece.
constexpr std::size_t kBandBytes = std::size_t{1} << 19;

// Asks the server to set the pixel to the next number once it gets there.
void PutFence() {
  x11::Fence& f = x11::State().images.fence;
  ++f.sent;
  XPutPixel(f.number, 0, 0, static_cast<unsigned long>(f.sent & 0xFF));
  XPutImage(x11::State().x.display, f.pixel, f.gc, f.number, 0, 0, 0, 0, 1, 1);
}

// Made at the first put; one round trip to learn whether the server takes it.
bool MakeFence() {
  const x11::Connection& x = x11::State().x;
  int major = 0, minor = 0;
  Bool pixmaps = False;
  if (!XShmQueryVersion(x.display, &major, &minor, &pixmaps) || !pixmaps ||
      XShmPixmapFormat(x.display) != ZPixmap || x.depth < 8) {
    return false;
  }
  x11::Fence& f = x11::State().images.fence;
  f.image = XShmCreateImage(x.display, x.visual, static_cast<unsigned>(x.depth), ZPixmap, nullptr,
                            &f.segment, 1, 1);
  if (!f.image) return false;
  f.segment.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(f.image->bytes_per_line),
                           IPC_CREAT | 0600);
  void* address =
      f.segment.shmid < 0 ? reinterpret_cast<void*>(-1) : shmat(f.segment.shmid, nullptr, 0);
  if (f.segment.shmid >= 0) shmctl(f.segment.shmid, IPC_RMID, nullptr);
  if (address == reinterpret_cast<void*>(-1)) {
    XDestroyImage(f.image);  // no data of its own yet
    f.image = nullptr;
    return false;
  }
  f.segment.shmaddr = f.image->data = static_cast<char*>(address);
  f.segment.readOnly = False;
  f.number = XCreateImage(x.display, x.visual, static_cast<unsigned>(x.depth), ZPixmap, 0,
                          nullptr, 1, 1, 32, 0);
  if (!f.number) return false;
  f.number->data =
      static_cast<char*>(std::calloc(1, static_cast<std::size_t>(f.number->bytes_per_line)));
  if (!f.number->data) return false;
  x11::ErrorTrap trap;
  XShmAttach(x.display, &f.segment);
  f.pixel = XShmCreatePixmap(x.display, x.root, f.segment.shmaddr, &f.segment, 1, 1,
                             static_cast<unsigned>(x.depth));
  f.gc = XCreateGC(x.display, f.pixel, 0, nullptr);
  // The segment starts as zeros: the first number, 1, shows that the server writes into it.
  PutFence();
  const bool works = trap.Finish();
  return works && XGetPixel(f.image, 0, 0) == 1;
}

bool FenceWorks() {
  x11::Fence& fence = x11::State().images.fence;
  if (!fence.tried) {
    const bool works = MakeFence();
    if (!works) fence.Free();
    fence.tried = true;
    fence.works = works;
  }
  return fence.works;
}

// The number of the last fence that the server has passed.
std::uint64_t FenceReached(const x11::Fence& fence) {
  const unsigned long seen = XGetPixel(fence.image, 0, 0);
  // What the server read before it wrote the number is read: our writes come after.
  std::atomic_thread_fence(std::memory_order_acquire);
  return fence.sent - ((fence.sent - seen) & 0xFF);
}

// The bytes of a row of the image's format that is width pixels wide, as the server
// counts them.
std::size_t RowBytes(const XImage& image, int width) {
  const std::size_t bits = static_cast<std::size_t>(image.bits_per_pixel) * width;
  const auto pad = static_cast<std::size_t>(image.bitmap_pad);
  return (bits + pad - 1) / pad * pad / 8;
}

bool Fits(const XImage* image, std::size_t capacity, int width, int height) {
  return image && RowBytes(*image, width) * static_cast<std::size_t>(height) <= capacity;
}

// Makes the image a width by height one at the start of its pixels.
void Shape(XImage& image, int width, int height) {
  image.width = width;
  image.height = height;
  image.bytes_per_line = static_cast<int>(RowBytes(image, width));
}

bool MakeShared(x11::SharedImage& shared, int width, int height) {
  if (Fits(shared.image, shared.capacity, width, height)) {
    Shape(*shared.image, width, height);
    return true;
  }
  const std::size_t least = shared.capacity;
  shared.Free();
  const x11::Connection& x = x11::State().x;
  // The image keeps a pointer to the segment's record: it must live in the slot.
  XShmSegmentInfo& segment = shared.segment;
  XImage* image =
      XShmCreateImage(x.display, x.visual, static_cast<unsigned>(x.depth), ZPixmap, nullptr,
                      &segment, static_cast<unsigned>(width), static_cast<unsigned>(height));
  if (!image) return false;
  const std::size_t capacity =
      std::max(least, static_cast<std::size_t>(image->bytes_per_line) * height);
  segment.shmid = shmget(IPC_PRIVATE, capacity, IPC_CREAT | 0600);
  void* address =
      segment.shmid < 0 ? reinterpret_cast<void*>(-1) : shmat(segment.shmid, nullptr, 0);
  bool attached = false;
  if (address != reinterpret_cast<void*>(-1)) {
    segment.shmaddr = image->data = static_cast<char*>(address);
    segment.readOnly = False;
    x11::ErrorTrap trap;
    XShmAttach(x.display, &segment);
    attached = trap.Finish();
    if (!attached) shmdt(address);
  }
  // Marked for removal now, so that the segment goes with the process however it ends.
  if (segment.shmid >= 0) shmctl(segment.shmid, IPC_RMID, nullptr);
  if (!attached) {
    image->data = nullptr;
    XDestroyImage(image);
    segment = XShmSegmentInfo{};
    return false;
  }
  shared.image = image;
  shared.capacity = capacity;
  return true;
}

// The segment, once the server is done with it. Completions that have already arrived
// are taken first, without waiting for any.
x11::SharedImage* IdleShared() {
  x11::Images& images = x11::State().images;
  x11::SharedImage& shared = images.shared;
  const x11::Fence& fence = images.fence;
  if (shared.busy && fence.works && shared.mark <= FenceReached(fence)) shared.busy = false;
  if (shared.busy && !fence.works) {
    const x11::Connection& x = x11::State().x;
    XEvent event;
    while (XCheckTypedEvent(x.display, x.shm_completion, &event)) {
      x11::NoteShmCompletion(event);
    }
  }
  return shared.busy ? nullptr : &shared;
}

bool MakePlain(Visual* visual, int depth, int width, int height) {
  x11::PlainImage& plain = x11::State().images.plain;
  const bool same_visual = plain.image && plain.visual == visual && plain.depth == depth;
  if (same_visual && Fits(plain.image, plain.capacity, width, height)) {
    Shape(*plain.image, width, height);
    return true;
  }
  const std::size_t least = same_visual ? plain.capacity : 0;
  plain.Free();
  XImage* image = XCreateImage(x11::State().x.display, visual, static_cast<unsigned>(depth),
                               ZPixmap, 0, nullptr, static_cast<unsigned>(width),
                               static_cast<unsigned>(height), 32, 0);
  if (!image) return false;
  const std::size_t capacity =
      std::max(least, static_cast<std::size_t>(image->bytes_per_line) * height);
  // XDestroyImage frees the pixels with free().
  image->data = static_cast<char*>(std::malloc(capacity));
  if (!image->data) {
    XDestroyImage(image);
    return false;
  }
  plain.image = image;
  plain.visual = visual;
  plain.depth = depth;
  plain.capacity = capacity;
  return true;
}

// The part of the rows that lands inside the target.
struct Clip {
  int source_x, source_y, x, y, width, height;
};

bool ClipTo(const x11::Target& target, int x, int y, const platform::PixelRows& rows, Clip& clip) {
  const long long left = std::max(x, 0), top = std::max(y, 0);
  const long long right = std::min<long long>(static_cast<long long>(x) + rows.width, target.width);
  const long long bottom =
      std::min<long long>(static_cast<long long>(y) + rows.height, target.height);
  if (left >= right || top >= bottom) return false;
  clip = Clip{static_cast<int>(left - x),     static_cast<int>(top - y),
              static_cast<int>(left),         static_cast<int>(top),
              static_cast<int>(right - left), static_cast<int>(bottom - top)};
  return true;
}

enum class SharedPut { kDone, kGone, kAllBusy, kFailed };

// On our own windows the put is not waited for: the server reports when it is done.
// A foreign window can be gone, which only a wait tells; the preview that draws on one
// waits for the server anyway. The bands of a large rectangle, which no tick draws,
// wait for the segment when it is busy, rather than grow an image of a screen's size.
// Puts a segment's image, made for the clip, on the target.
SharedPut SendShared(const x11::Target& target, x11::SharedImage* shared, const Clip& clip) {
  Display* display = x11::State().x.display;
  const unsigned width = static_cast<unsigned>(clip.width);
  const unsigned height = static_cast<unsigned>(clip.height);
  if (!target.foreign) {
    const bool fence = FenceWorks();
    XShmPutImage(display, target.drawable, x11::TargetGc(target), shared->image, 0, 0, clip.x,
                 clip.y, width, height, fence ? False : True);
    if (fence) {
      PutFence();
      shared->mark = x11::State().images.fence.sent;
    }
    shared->busy = true;
    XFlush(display);
    return SharedPut::kDone;
  }
  x11::ErrorTrap trap;
  XShmPutImage(display, target.drawable, x11::TargetGc(target), shared->image, 0, 0, clip.x,
               clip.y, width, height, False);
  if (trap.Finish()) return SharedPut::kDone;
  // A foreign window that has gone explains the failure; anything else is the segment's.
  if (!x11::WindowExists(target.window)) {
    x11::ForgetForeignWindow(target.window);
    return SharedPut::kGone;
  }
  return SharedPut::kFailed;
}

SharedPut PutShared(const x11::Target& target, const platform::PixelRows& rows, const Clip& clip,
                    bool band) {
  x11::SharedImage* shared = IdleShared();
  if (!shared && band) {
    XSync(x11::State().x.display, False);
    shared = IdleShared();
  }
  if (!shared) return SharedPut::kAllBusy;
  if (!MakeShared(*shared, clip.width, clip.height)) return SharedPut::kFailed;
  x11::ConvertRows(rows, clip.source_x, clip.source_y, clip.width, clip.height, target.visual,
                   target.colormap, *shared->image);
  return SendShared(target, shared, clip);
}

void GiveUpSharedMemory() {
  std::fprintf(stderr, "%s: MIT-SHM failed; drawing without it\n", program_invocation_short_name);
  x11::State().images.shared.Free();
  x11::State().x.shm = false;
}

// False when nothing more can go to the target.
bool PutPlain(const x11::Target& target, const platform::PixelRows& rows, const Clip& clip) {
  if (!MakePlain(target.visual, target.depth, clip.width, clip.height)) {
    std::fprintf(stderr, "%s: out of memory for a %d x %d image\n", program_invocation_short_name,
                 clip.width, clip.height);
    return false;
  }
  XImage* image = x11::State().images.plain.image;
  x11::ConvertRows(rows, clip.source_x, clip.source_y, clip.width, clip.height, target.visual,
                   target.colormap, *image);
  Display* display = x11::State().x.display;
  std::optional<x11::ErrorTrap> trap;
  if (target.foreign) trap.emplace();
  XPutImage(display, target.drawable, x11::TargetGc(target), image, 0, 0, clip.x, clip.y,
            static_cast<unsigned>(clip.width), static_cast<unsigned>(clip.height));
  if (trap && !trap->Finish()) {
    x11::ForgetForeignWindow(target.window);
    return false;
  }
  if (!trap) XFlush(display);
  return true;
}

// Puts one piece of the rows the shared way where it can; false when nothing more can go
// to the target.
bool PutPiece(const x11::Target& target, const platform::PixelRows& rows, const Clip& clip,
              bool band) {
  // Visuals belong to one screen: a window with another visual, a preview on another
  // screen among them, takes the plain path, whose image is made for its visual.
  const x11::Connection& x = x11::State().x;
  const bool shared = x.shm && target.visual == x.visual && target.depth == x.depth;
  if (shared) {
    const SharedPut put = PutShared(target, rows, clip, band);
    if (put == SharedPut::kDone) return true;
    if (put == SharedPut::kGone) return false;
    if (put == SharedPut::kFailed) GiveUpSharedMemory();
  }
  return PutPlain(target, rows, clip);
}

}  // namespace

void x11::SharedImage::Free() {
  if (!image) return;
  Display* display = State().x.display;
  {
    ErrorTrap trap;  // a segment that failed may not detach either
    XShmDetach(display, &segment);
  }
  image->data = nullptr;  // the segment's, not Xlib's to free
  XDestroyImage(image);
  shmdt(segment.shmaddr);
  image = nullptr;
  segment = XShmSegmentInfo{};
  capacity = 0;
  busy = false;
  mark = 0;
}

void x11::Fence::Free() {
  Display* display = State().x.display;
  if (image) {
    {
      ErrorTrap trap;  // a fence that failed may have none of these on the server
      if (gc) XFreeGC(display, gc);
      if (pixel) XFreePixmap(display, pixel);
      XShmDetach(display, &segment);
    }
    image->data = nullptr;
    XDestroyImage(image);
    shmdt(segment.shmaddr);
  }
  if (number) XDestroyImage(number);
  tried = false;
  works = false;
  segment = XShmSegmentInfo{};
  image = nullptr;
  pixel = 0;
  number = nullptr;
  gc = nullptr;
  sent = 0;
}

void x11::PlainImage::Free() {
  if (image) XDestroyImage(image);
  image = nullptr;
  visual = nullptr;
  depth = 0;
  capacity = 0;
}

void x11::NoteShmCompletion(const XEvent& event) {
  const auto& done = reinterpret_cast<const XShmCompletionEvent&>(event);
  SharedImage& shared = State().images.shared;
  if (shared.image && shared.segment.shmseg == done.shmseg) shared.busy = false;
}

// Only the segment of our own visual is lent: its image is what the server reads.
platform::LentPixels x11::LendPixels(WindowHandle window, int x, int y, int width,
                                          int height) {
  if (!x11::DisplayIsOpen()) return {};
  x11::Images& images = x11::State().images;
  images.lent = x11::LentSegment{};
  const x11::Connection& connection = x11::State().x;
  x11::Target target;
  if (!connection.shm || (images.widened.known && !images.widened.taken) || width <= 0 ||
      height <= 0 ||
      4 * static_cast<std::size_t>(width) * static_cast<std::size_t>(height) > kBandBytes ||
      !x11::ResolveTarget(static_cast<Window>(window), target) ||
      target.visual != connection.visual || target.depth != connection.depth || x < 0 || y < 0 ||
      x + width > target.width || y + height > target.height) {
    return {};
  }
  x11::SharedImage* shared = IdleShared();
  if (!shared || !MakeShared(*shared, width, height)) return {};
  if (!images.widened.known) {
    images.widened.taken =
        x11::TakesWidenedRows(target.visual, *shared->image, images.widened.fourth);
    images.widened.known = true;
  }
  if (!images.widened.taken) return {};
  images.lent = x11::LentSegment{true, target, x, y, width, height};
  return LentPixels{reinterpret_cast<std::uint8_t*>(shared->image->data),
                    shared->image->bytes_per_line, images.widened.fourth};
}

void x11::ShowLentPixels(WindowHandle window) {
  if (!x11::DisplayIsOpen()) return;
  x11::Images& images = x11::State().images;
  const x11::LentSegment lent = images.lent;
  images.lent = x11::LentSegment{};
  if (!lent.lent || lent.target.window != static_cast<Window>(window)) return;
  const Clip clip{0, 0, lent.x, lent.y, lent.width, lent.height};
  if (SendShared(lent.target, &images.shared, clip) == SharedPut::kFailed) {
    // The pixels are lost with the segment: the window is painted anew.
    GiveUpSharedMemory();
    x11::InvalidateWindow(window);
  }
}

void x11::DrawBitmap(WindowHandle window, int x, int y, const PixelRows& rows) {
  x11::Target target;
  Clip clip;
  if (!rows.first_row || rows.width <= 0 || rows.height <= 0 ||
      !x11::ResolveTarget(static_cast<Window>(window), target) ||
      !ClipTo(target, x, y, rows, clip)) {
    return;
  }
  const std::size_t row_bytes = 4 * static_cast<std::size_t>(clip.width);
  const int band_rows = static_cast<int>(std::max<std::size_t>(1, kBandBytes / row_bytes));
  const bool banded = clip.height > band_rows;
  for (int top = 0; top < clip.height; top += band_rows) {
    Clip band = clip;
    band.source_y += top;
    band.y += top;
    band.height = std::min(band_rows, clip.height - top);
    if (!PutPiece(target, rows, band, banded)) return;
  }
}

}  // namespace zendrel
