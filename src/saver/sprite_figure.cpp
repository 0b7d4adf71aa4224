#include "saver/sprite_figure.h"

#include <algorithm>

#include "scene/row_kernels.h"

namespace zendrel {

namespace {

// Ground between two runs of figure narrower than this is blended with them: one call on
// a longer row costs less than two on short ones, and the result is the same.
constexpr int kLeastGap = 16;

bool IsGround(const std::uint8_t* pixel) {
  return pixel[0] == kGround && pixel[1] == kGround && pixel[2] == kGround;
}

}  // namespace

void SpriteFigure::Build(const Bitmap& sprite, int frame_width) {
  width_ = sprite.Width();
  height_ = sprite.Height();
  // A strip narrower than its frame count is one frame.
  frame_width_ = frame_width > 0 ? frame_width : std::max(width_, 1);
  frames_ = (std::max(width_, 0) + frame_width_ - 1) / frame_width_;
  spans_.clear();
  first_span_.clear();
  for (int f = 0; f < frames_; ++f) {
    const int frame_left = f * frame_width_, frame_right = std::min(frame_left + frame_width_, width_);
    for (int y = 0; y < height_; ++y) {
      first_span_.push_back(static_cast<std::uint32_t>(spans_.size()));
      const std::size_t row_start = spans_.size();
      const std::uint8_t* row = sprite.ScanLine(y);
      for (int x = frame_left; x < frame_right;) {
        if (IsGround(row + 3 * x)) {
          ++x;
          continue;
        }
        int end = x + 1;
        while (end < frame_right && !IsGround(row + 3 * end)) ++end;
        if (spans_.size() > row_start && x - spans_.back().right < kLeastGap) {
          spans_.back().right = end;
        } else {
          spans_.push_back(Span{x, end});
        }
        x = end;
      }
    }
  }
  first_span_.push_back(static_cast<std::uint32_t>(spans_.size()));
}

bool SpriteFigure::BuiltFor(const Bitmap& sprite, int frame_width) const {
  return sprite.Width() == width_ && sprite.Height() == height_ &&
         (frame_width > 0 ? frame_width : std::max(width_, 1)) == frame_width_;
}

template <class Ground, class Figure>
void SpriteFigure::Visit(int row, int left, int right, Ground ground, Figure figure) const {
  if (row < 0 || row >= height_ || left < 0 || left >= right || right > width_) return;
  int at = left;
  for (int f = left / frame_width_; f <= (right - 1) / frame_width_; ++f) {
    const std::size_t i = static_cast<std::size_t>(f) * height_ + row;
    const Span* span = spans_.data() + first_span_[i];
    const Span* const end = spans_.data() + first_span_[i + 1];
    for (; span != end && span->left < right; ++span) {
      const Span part = Clipped(*span, at, right);
      if (part.Empty()) continue;
      if (part.left > at) ground(at, part.left);
      figure(part.left, part.right);
      at = part.right;
    }
  }
  if (at < right) ground(at, right);
}

void SpriteFigure::BlendRow(const Bitmap& sprite, int row, int left, int count,
                            std::uint8_t* t) const {
  const std::uint8_t* s = sprite.ScanLine(row);
  Visit(
      row, left, left + count,
      [t, left](int from, int to) { BlendGroundRow(t + 3 * (from - left), to - from); },
      [s, t, left](int from, int to) {
        zendrel::BlendRow(s + 3 * from, t + 3 * (from - left), to - from);
      });
}

void SpriteFigure::BlendRowWidened(const Bitmap& sprite, int row, int left, int count,
                                   const std::uint8_t* u, std::uint8_t* t,
                                   std::uint8_t fourth) const {
  const std::uint8_t* s = sprite.ScanLine(row);
  Visit(
      row, left, left + count,
      [=](int from, int to) {
        WidenGroundRow(u + 3 * (from - left), t + 4 * (from - left), to - from, fourth);
      },
      [=](int from, int to) {
        WidenBlendRow(s + 3 * from, u + 3 * (from - left), t + 4 * (from - left), to - from, fourth);
      });
}

void SpriteFigure::PrefetchRow(const Bitmap& sprite, int row, int left, int count) const {
  const std::uint8_t* s = sprite.ScanLine(row);
  Visit(
      row, left, left + count, [](int, int) {},
      [s](int from, int to) { zendrel::PrefetchRow(s + 3 * from, to - from); });
}

}  // namespace zendrel
