/*
 * Tracks the changed parts of a screen as a short list of rectangles. Reset sets the size that Add
 * clips to, Add and Cut change the list, and Within sums up what lies in an area. Both changes end
 * by joining rectangles while there are too many, so the list may cover more than was added.
 */
#include "saver/not_background.h"

#include <algorithm>
#include <cstdint>

namespace zendrel {

namespace {

std::int64_t Area(const Rect& r) {
  // Widened before the multiplication, which could overflow an int.
  return r.Empty() ? 0 : static_cast<std::int64_t>(r.Width()) * r.Height();
}

}  // namespace

void NotBackground::Reset(int width, int height, bool all) {
  width_ = width;
  height_ = height;
  count_ = 0;
  if (all) Add(Rect{0, 0, width, height});
}

Rect NotBackground::Within(const Rect& area) const {
  Rect around{};
  for (int i = 0; i < count_; ++i) around = Around(around, Overlap(rects_[i], area));
  return around.Empty() ? Rect{} : around;
}

void NotBackground::Cut(const Rect& area) {
  Rect kept[4 * kMost + 1];
  int count = 0;
  for (int i = 0; i < count_; ++i) {
    const Rect& r = rects_[i];
    if (Overlap(r, area).Empty()) {
      kept[count++] = r;
      continue;
    }
    // The pieces above and below keep r's full width, those at the sides only the shared rows.
    // Cutting columns and rows 20 to 40 out of a 100x100 square leaves 100x20, 100x60, 20x20 and
    // 60x20.
    const int top = std::max(r.top, area.top), bottom = std::min(r.bottom, area.bottom);
    const Rect pieces[] = {{r.left, r.top, r.right, top},
                           {r.left, bottom, r.right, r.bottom},
                           {r.left, top, std::min(r.right, area.left), bottom},
                           {std::max(r.left, area.right), top, r.right, bottom}};
    for (const Rect& piece : pieces) {
      if (!piece.Empty()) kept[count++] = piece;
    }
  }
  std::copy(kept, kept + count, rects_);
  count_ = count;
  JoinWhileTooMany();
}

void NotBackground::Add(const Rect& area) {
  const Rect on_screen = Overlap(area, Rect{0, 0, width_, height_});
  if (on_screen.Empty()) return;
  rects_[count_++] = on_screen;
  JoinWhileTooMany();
}

void NotBackground::JoinWhileTooMany() {
  while (count_ > kMost) {
    int best_a = 0, best_b = 1;
    std::int64_t least = -1;
    for (int a = 0; a < count_; ++a) {
      for (int b = a + 1; b < count_; ++b) {
        const std::int64_t growth =
            Area(Around(rects_[a], rects_[b])) - Area(rects_[a]) - Area(rects_[b]);
        if (least < 0 || growth < least) {
          least = growth;
          best_a = a;
          best_b = b;
        }
      }
    }
    rects_[best_a] = Around(rects_[best_a], rects_[best_b]);
    // The last rectangle fills the freed place; best_b is above best_a, so the joined one is not
    // overwritten.
    rects_[best_b] = rects_[--count_];
  }
}

}  // namespace zendrel
