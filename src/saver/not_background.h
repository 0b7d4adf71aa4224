#pragma once

#include "ui/bitmap.h"

namespace zendrel {

// The parts of a screen that may show something other than its background, as a few
// rectangles that hold at least them: what the sprite's frames left there that no later
// tile has covered. The next tile covers most of a frame; the last frame of a lap stays
// until tiles of a later lap pass over it. A tick asks for these few rectangles, not for
// a record of every row, which it would meet cold.
class NotBackground {
 public:
  // A screen of this size that shows its background everywhere, or maybe nowhere.
  void Reset(int width, int height, bool all);
  bool SizedFor(int width, int height) const { return width == width_ && height == height_; }

  // The smallest rectangle around the parts within the area; empty when there are none.
  Rect Within(const Rect& area) const;
  // The area now shows the background.
  void Cut(const Rect& area);
  // The area, as far as it lies on the screen, may show something else.
  void Add(const Rect& area);

 private:
  // More than this many are joined two at a time, the pair whose rectangle around both
  // grows least: the rectangles still hold all they held.
  static constexpr int kMost = 8;
  void JoinWhileTooMany();

  // A cut leaves at most four pieces of each rectangle, and an add one more.
  Rect rects_[4 * kMost + 1];
  int count_ = 0;
  int width_ = -1, height_ = -1;
};

}  // namespace zendrel
