/*
 * Packs a mask into one bit per pixel, so that runs are searched a word of 64 columns at a time.
 */
#include "saver/foreground.h"

#include <algorithm>

namespace zendrel {

void ForegroundBits::Build(const Bitmap& mask) {
  width_ = mask.Width();
  height_ = mask.Height();
  // Rounded up, so that each row starts on a word of its own: 65 columns take two words.
  words_per_row_ = (static_cast<std::size_t>(std::max(width_, 0)) + 63) / 64;
  bits_.assign(words_per_row_ * static_cast<std::size_t>(std::max(height_, 0)), 0);
  for (int y = 0; y < height_; ++y) {
    const std::uint8_t* row = mask.ScanLine(y);
    std::uint64_t* bits = bits_.data() + words_per_row_ * static_cast<std::size_t>(y);
    for (int x = 0; x < width_; ++x) {
      if (row[3 * x + 2] > kForegroundRed) bits[x / 64] |= std::uint64_t{1} << (x % 64);
    }
  }
}

bool ForegroundBits::BuiltFor(const Bitmap& mask) const {
  return mask.Width() == width_ && mask.Height() == height_;
}

int ForegroundBits::NextOf(bool set, int y, int x, int last) const {
  if (x >= last || y < 0 || y >= height_) return last;
  const std::uint64_t* bits = bits_.data() + words_per_row_ * static_cast<std::size_t>(y);
  // A search for clear bits inverts each word, so both searches look for a one.
  const std::uint64_t flip = set ? 0 : ~std::uint64_t{0};
  std::size_t word = static_cast<std::size_t>(x) / 64;
  // The shift drops the columns before x: for x = 70, word 1 is read without its lowest 6 bits.
  std::uint64_t left = (bits[word] ^ flip) & (~std::uint64_t{0} << (x % 64));
  while (left == 0) {
    if (static_cast<int>(++word * 64) >= last) return last;
    left = bits[word] ^ flip;
  }
  // The bit found may lie past last in the same word.
  return std::min(static_cast<int>(word * 64) + __builtin_ctzll(left), last);
}

void ForegroundBits::Prefetch(int y, int first, int last) const {
  if (first >= last || y < 0 || y >= height_) return;
  const std::uint64_t* bits = bits_.data() + words_per_row_ * static_cast<std::size_t>(y);
  __builtin_prefetch(bits + first / 64);
  __builtin_prefetch(bits + (last - 1) / 64);
}

}  // namespace zendrel
