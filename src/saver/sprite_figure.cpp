/*
 * Scans each row of each frame once for its first and last pixel that are not ground, so that
 * later queries are answered from a table of spans instead of pixels. Build fills the table, and
 * until it runs every query comes back empty. FramesOf turns columns into frame numbers, Figure
 * joins the spans of those frames, and PrefetchRow fetches just the pixels that Figure returns.
 */
#include "saver/sprite_figure.h"

#include <algorithm>

#include "scene/row_kernels.h"

namespace zendrel {

namespace {

bool IsGround(const std::uint8_t* pixel) {
  return pixel[0] == kGround && pixel[1] == kGround && pixel[2] == kGround;
}

}  // namespace

void SpriteFigure::Build(const Bitmap& sprite, int frame_width) {
  width_ = sprite.Width();
  height_ = sprite.Height();
  // A strip narrower than its frame count is one frame.
  frame_width_ = frame_width > 0 ? frame_width : std::max(width_, 1);
  // Rounds up, so a cut-off last frame counts: 100 columns in frames of 40 give 3 frames, the last
  // 20 wide.
  frames_ = (std::max(width_, 0) + frame_width_ - 1) / frame_width_;
  figure_.clear();
  for (int f = 0; f < frames_; ++f) {
    const int frame_left = f * frame_width_, frame_right = std::min(frame_left + frame_width_, width_);
    for (int y = 0; y < height_; ++y) {
      const std::uint8_t* row = sprite.ScanLine(y);
      int left = frame_left, right = frame_right;
      while (left < right && IsGround(row + 3 * left)) ++left;
      while (right > left && IsGround(row + 3 * (right - 1))) --right;
      // A row of ground alone is stored too, as an empty span, because Figure finds rows by
      // position.
      figure_.push_back(Span{left, right});
    }
  }
}

// Repeats Build's fallback for a frame width of zero or less, to compare with the width it stored.
bool SpriteFigure::BuiltFor(const Bitmap& sprite, int frame_width) const {
  return sprite.Width() == width_ && sprite.Height() == height_ &&
         (frame_width > 0 ? frame_width : std::max(width_, 1)) == frame_width_;
}

SpriteFigure::Frames SpriteFigure::FramesOf(int left, int right) const {
  if (left < 0 || left >= right || right > width_) return Frames{};
  // right is exclusive: with frames of 40, columns 40 to 80 cross frame 1 alone.
  return Frames{left / frame_width_, (right - 1) / frame_width_};
}

Span SpriteFigure::Figure(const Frames& frames, int row, int left, int right) const {
  Span figure;
  if (row < 0 || row >= height_ || frames.first < 0 || frames.last >= frames_) return figure;
  for (int f = frames.first; f <= frames.last; ++f) {
    const Span part = Clipped(figure_[static_cast<std::size_t>(f) * height_ + row], left, right);
    if (part.Empty()) continue;
    // Only the first non-empty part sets left, so ground between two frames' figures falls inside
    // the span.
    if (figure.Empty()) figure.left = part.left;
    figure.right = part.right;
  }
  return figure;
}

void SpriteFigure::PrefetchRow(const Bitmap& sprite, const Frames& frames, int row, int left,
                               int count) const {
  const Span figure = Figure(frames, row, left, left + count);
  if (!figure.Empty()) {
    zendrel::PrefetchRow(sprite.ScanLine(row) + 3 * figure.left, figure.right - figure.left);
  }
}

}  // namespace zendrel
