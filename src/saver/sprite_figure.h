#pragma once

#include <cstdint>
#include <vector>

#include "saver/row_spans.h"
#include "ui/bitmap.h"

namespace zendrel {

// The columns of each row of a sprite whose pixels are not its ground. Over the ground
// a blend only takes one off each channel, so it need not read those pixels: they are
// most of every frame, and a tick meets them cold.
class SpriteFigure {
 public:
  // Notes the figure of a 24-bit sprite strip of frames frame_width columns wide.
  void Build(const Bitmap& sprite, int frame_width);
  // Whether the figure was noted from a sprite of this size and frame width.
  bool BuiltFor(const Bitmap& sprite, int frame_width) const;

  // BlendRow of count pixels of the sprite's row from column left onto t. The pixels
  // must lie in the sprite, which must be the one the figure was built from.
  void BlendRow(const Bitmap& sprite, int row, int left, int count, std::uint8_t* t) const;
  // The same pixels blended over the 24-bit pixels u, written widened to the 32-bit
  // pixels t with the fourth byte given (WidenGroundRow, WidenBlendRow).
  void BlendRowWidened(const Bitmap& sprite, int row, int left, int count, const std::uint8_t* u,
                       std::uint8_t* t, std::uint8_t fourth) const;
  // PrefetchRow of the same pixels, of which only the figure is read.
  void PrefetchRow(const Bitmap& sprite, int row, int left, int count) const;

 private:
  // Calls ground(from, to) and figure(from, to) for the columns of [left, right), in order.
  template <class Ground, class Figure>
  void Visit(int row, int left, int right, Ground ground, Figure figure) const;

  int width_ = -1, height_ = -1, frame_width_ = 0, frames_ = 0;
  // Frame by frame and, within a frame, row by row, so that what a tick reads of them
  // lies together: the spans of frame f's row r are [first_span_[i], first_span_[i + 1])
  // for i = f * height + r.
  std::vector<Span> spans_;
  std::vector<std::uint32_t> first_span_;
};

}  // namespace zendrel
