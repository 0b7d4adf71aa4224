#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ui/bitmap.h"

namespace zendrel {

// A mask pixel whose red byte is above this marks foreground.
constexpr std::uint8_t kForegroundRed = 200;

// Which pixels of a mask mark foreground, one bit each. A tick looks at a few hundred
// mask pixels in each row it occludes, and meets them cold: as bits they are one cache
// line, as pixels nine.
class ForegroundBits {
 public:
  // Notes the foreground of a 24-bit mask: red above kForegroundRed.
  void Build(const Bitmap& mask);
  // Whether the bits were noted from a mask of this size.
  bool BuiltFor(const Bitmap& mask) const;

  // Calls run(from, to) for each run of foreground columns within [first, last) of row y,
  // in order; the columns must lie in the mask.
  template <class Run>
  void ForEachRun(int y, int first, int last, Run run) const {
    for (int x = NextOf(true, y, first, last); x < last; x = NextOf(true, y, x, last)) {
      const int end = NextOf(false, y, x, last);
      run(x, end);
      x = end;
    }
  }

  // Asks for the bits of columns [first, last) of row y without waiting for them.
  void Prefetch(int y, int first, int last) const;

 private:
  // The first column from x, below last, whose bit is set (or clear); last if none.
  int NextOf(bool set, int y, int x, int last) const;

  int width_ = -1, height_ = -1;
  std::size_t words_per_row_ = 0;
  std::vector<std::uint64_t> bits_;
};

}  // namespace zendrel
