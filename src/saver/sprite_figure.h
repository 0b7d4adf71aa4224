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
  // Notes the figure of a 24-bit sprite.
  void Build(const Bitmap& sprite);
  // Whether the figure was noted from a sprite of this size.
  bool BuiltFor(const Bitmap& sprite) const;

  // BlendRow of count pixels of the sprite's row from column left onto t.
  void BlendRow(const Bitmap& sprite, int row, int left, int count, std::uint8_t* t) const;
  // PrefetchRow of the same pixels, of which only the figure is read.
  void PrefetchRow(const Bitmap& sprite, int row, int left, int count) const;

 private:
  // Calls ground(from, to) and figure(from, to) for the columns of [left, right), in order.
  template <class Ground, class Figure>
  void Visit(int row, int left, int right, Ground ground, Figure figure) const;

  int width_ = -1, height_ = -1;
  std::vector<Span> spans_;
  std::vector<std::size_t> first_span_;  // row r's spans are [first_span_[r], first_span_[r + 1])
};

}  // namespace zendrel
