#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/platform.h"
#include "platform/x11/convert.h"
#include "platform/x11/x11_state.h"

namespace zendrel {

namespace {

// Every put on our own visual goes through one shared segment that grows to the largest
// rectangle asked for: the tile of every tick then costs no allocation.
struct SharedImage {
  XImage* image = nullptr;
  XShmSegmentInfo segment{};
};

// The image for puts without shared memory, kept for the visual it was made for.
struct PlainImage {
  XImage* image = nullptr;
  Visual* visual = nullptr;
  int depth = 0;
};

SharedImage g_shared;
PlainImage g_plain;

bool Fits(const XImage* image, int width, int height) {
  return image && image->width >= width && image->height >= height;
}

void FreeShared() {
  if (!g_shared.image) return;
  {
    x11::ErrorTrap trap;  // a segment that failed may not detach either
    XShmDetach(x11::g_x.display, &g_shared.segment);
  }
  g_shared.image->data = nullptr;  // the segment's, not Xlib's to free
  XDestroyImage(g_shared.image);
  shmdt(g_shared.segment.shmaddr);
  g_shared = SharedImage{};
}

void FreePlain() {
  if (g_plain.image) XDestroyImage(g_plain.image);
  g_plain = PlainImage{};
}

bool MakeShared(int width, int height) {
  if (Fits(g_shared.image, width, height)) return true;
  if (g_shared.image) {
    width = std::max(width, g_shared.image->width);
    height = std::max(height, g_shared.image->height);
  }
  FreeShared();
  const x11::Connection& x = x11::g_x;
  // The image keeps a pointer to the segment's record: it must live in g_shared.
  XShmSegmentInfo& segment = g_shared.segment;
  XImage* image =
      XShmCreateImage(x.display, x.visual, static_cast<unsigned>(x.depth), ZPixmap, nullptr,
                      &segment, static_cast<unsigned>(width), static_cast<unsigned>(height));
  if (!image) return false;
  segment.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * height,
                         IPC_CREAT | 0600);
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
  g_shared.image = image;
  return true;
}

bool MakePlain(Visual* visual, int depth, int width, int height) {
  const bool same_visual = g_plain.image && g_plain.visual == visual && g_plain.depth == depth;
  if (same_visual && Fits(g_plain.image, width, height)) return true;
  if (same_visual) {
    width = std::max(width, g_plain.image->width);
    height = std::max(height, g_plain.image->height);
  }
  FreePlain();
  XImage* image =
      XCreateImage(x11::g_x.display, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                   static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
  if (!image) return false;
  // XDestroyImage frees the pixels with free().
  image->data = static_cast<char*>(std::malloc(static_cast<std::size_t>(image->bytes_per_line) *
                                               static_cast<std::size_t>(height)));
  if (!image->data) {
    XDestroyImage(image);
    return false;
  }
  g_plain = PlainImage{image, visual, depth};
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

// The put is waited for, so that the next conversion cannot overwrite the segment while
// the server still reads it. False when the segment failed.
bool PutShared(const x11::Target& target, const platform::PixelRows& rows, const Clip& clip) {
  if (!MakeShared(clip.width, clip.height)) return false;
  x11::ConvertRows(rows, clip.source_x, clip.source_y, clip.width, clip.height, target.visual,
                   target.colormap, *g_shared.image);
  x11::ErrorTrap trap;
  XShmPutImage(x11::g_x.display, target.drawable, x11::TargetGc(target), g_shared.image, 0, 0,
               clip.x, clip.y, static_cast<unsigned>(clip.width),
               static_cast<unsigned>(clip.height), False);
  if (trap.Finish()) return true;
  // A foreign window that has gone explains the failure; anything else is the segment's.
  if (target.foreign && !platform::WindowExists(target.window)) {
    x11::ForgetForeignWindow(target.window);
    return true;
  }
  return false;
}

void PutPlain(const x11::Target& target, const platform::PixelRows& rows, const Clip& clip) {
  if (!MakePlain(target.visual, target.depth, clip.width, clip.height)) {
    std::fprintf(stderr, "%s: out of memory for a %d x %d image\n", program_invocation_short_name,
                 clip.width, clip.height);
    return;
  }
  x11::ConvertRows(rows, clip.source_x, clip.source_y, clip.width, clip.height, target.visual,
                   target.colormap, *g_plain.image);
  std::optional<x11::ErrorTrap> trap;
  if (target.foreign) trap.emplace();
  XPutImage(x11::g_x.display, target.drawable, x11::TargetGc(target), g_plain.image, 0, 0, clip.x,
            clip.y, static_cast<unsigned>(clip.width), static_cast<unsigned>(clip.height));
  if (trap) {
    if (!trap->Finish()) x11::ForgetForeignWindow(target.window);
  } else {
    XFlush(x11::g_x.display);
  }
}

}  // namespace

void x11::ReleaseImages() {
  FreeShared();
  FreePlain();
}

void platform::DrawBitmap(WindowHandle window, int x, int y, const PixelRows& rows) {
  x11::Target target;
  Clip clip;
  if (!rows.first_row || rows.width <= 0 || rows.height <= 0 ||
      !x11::ResolveTarget(static_cast<Window>(window), target) ||
      !ClipTo(target, x, y, rows, clip)) {
    return;
  }
  // Visuals belong to one screen: a window with another visual, a preview on another
  // screen among them, takes the plain path, whose image is made for its visual.
  const bool shared =
      x11::g_x.shm && target.visual == x11::g_x.visual && target.depth == x11::g_x.depth;
  if (shared && PutShared(target, rows, clip)) return;
  if (shared) {
    std::fprintf(stderr, "%s: MIT-SHM failed; drawing without it\n", program_invocation_short_name);
    FreeShared();
    x11::g_x.shm = false;
  }
  PutPlain(target, rows, clip);
}

}  // namespace zendrel
