#pragma once

#include <cstdint>
#include <vector>

#include "saver/row_spans.h"
#include "ui/bitmap.h"

namespace zendrel {

// The columns of each row of a sprite's frames from its first pixel that is not its
// ground to its last. Over the ground a blend only takes one off each channel, so it
// need not read those pixels: they are most of every frame, and a tick meets them cold.
// The ground between them is blended with the rest, to the same result, so that a row
// takes one run of blending rather than many short ones.
class SpriteFigure {
 public:
  // Notes the figure of a 24-bit sprite strip of frames frame_width columns wide.
  void Build(const Bitmap& sprite, int frame_width);
  // Whether the figure was noted from a sprite of this size and frame width.
  bool BuiltFor(const Bitmap& sprite, int frame_width) const;

  // The frames, first to last, that a part of the sprite's columns crosses: one, unless
  // it is wider than a frame or not aligned to one.
  struct Frames {
    int first = 0, last = -1;
  };
  Frames FramesOf(int left, int right) const;
  // The columns of [left, right) of the sprite's row, which lie in the frames given, from
  // its first figure pixel there to its last; none when they are all ground.
  Span Figure(const Frames& frames, int row, int left, int right) const;

  // PrefetchRow of count pixels of the sprite's row from column left, of which only the
  // figure is read. The pixels must lie in the sprite the figure was built from, in the
  // frames given.
  void PrefetchRow(const Bitmap& sprite, const Frames& frames, int row, int left,
                   int count) const;

 private:
  int width_ = -1, height_ = -1, frame_width_ = 1, frames_ = 0;
  // Frame by frame and, within a frame, row by row, so that what a tick reads of them
  // lies together: frame f's row r is figure_[f * height + r].
  std::vector<Span> figure_;
};

}  // namespace zendrel
