/*
 * Checks the runs of foreground columns that ForegroundBits reports against a plain test of each
 * pixel's red byte. Mask() supplies rows with awkward shapes, Build() turns them into bits, and
 * ForEachRun() is then asked for each possible column range of each row. A second test covers
 * BuiltFor(), which tells whether the bits match a given mask.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "fixtures.h"
#include "saver/foreground.h"

namespace zendrel {
namespace {

// Rows of foreground in the shapes that matter across and inside the 64-column words:
// none, all, single columns at both ends and at word edges, and runs that cross a word.
Bitmap Mask() {
  // 150 columns fill two 64-column words and 22 columns of a third, so the last word is a partial
  // one.
  constexpr int kWidth = 150;
  Bitmap mask = test::Filled(kWidth, 6, Rgb{255, 255, 255});  // red 255: all foreground
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < kWidth; ++x) test::SetPixel(mask, x, y, Rgb{0, 255, 255});
  }
  // 201 is the lowest red that counts. Columns 62 and 64 have a gap at the word edge, while 127
  // and 128 touch across one and must come out as a single run.
  for (int x : {0, 62, 64, 127, 128, 149}) test::SetPixel(mask, x, 1, Rgb{201, 0, 0});
  for (int x = 60; x < 70; ++x) test::SetPixel(mask, x, 2, Rgb{255, 0, 0});
  for (int x = 100; x < 150; ++x) test::SetPixel(mask, x, 2, Rgb{230, 0, 0});
  for (int x = 0; x < kWidth; x += 3) test::SetPixel(mask, x, 3, Rgb{200, 0, 0});  // not above
  for (int x = 0; x < kWidth; ++x) {
    test::SetPixel(mask, x, 4, Rgb{static_cast<std::uint8_t>(x % 7 < 3 ? 240 : 10), 0, 0});
  }
  return mask;
}

TEST(ForegroundBits, RunsHoldExactlyTheForegroundOfEveryPartOfEveryRow) {
  const Bitmap mask = Mask();
  ForegroundBits foreground;
  foreground.Build(mask);
  ASSERT_TRUE(foreground.BuiltFor(mask));
  for (int y = 0; y < mask.Height(); ++y) {
    for (int first = 0; first <= mask.Width(); ++first) {
      // last starts at first, so empty ranges are covered too and must report no run.
      for (int last = first; last <= mask.Width(); ++last) {
        std::vector<bool> expected(mask.Width()), seen(mask.Width());
        for (int x = first; x < last; ++x) expected[x] = mask.ScanLine(y)[3 * x + 2] > 200;
        int previous_end = -1;
        foreground.ForEachRun(y, first, last, [&](int from, int to) {
          // The strict comparison rejects runs that merely touch, so a run split at a word edge
          // fails here; -1 lets the first run start at column 0.
          ASSERT_LT(previous_end, from) << "runs apart and in order";
          ASSERT_LT(from, to);
          for (int x = from; x < to; ++x) seen[x] = true;
          previous_end = to;
        });
        ASSERT_EQ(seen, expected) << "row " << y << ", [" << first << ", " << last << ")";
      }
    }
  }
}

TEST(ForegroundBits, IsBuiltAgainForAMaskOfAnotherSize) {
  ForegroundBits foreground;
  EXPECT_FALSE(foreground.BuiltFor(Mask()));
  foreground.Build(Mask());
  // Only the height differs from Mask(), and row 6, read below, exists only in this one.
  const Bitmap taller = test::Filled(150, 7, Rgb{255, 0, 0});
  EXPECT_FALSE(foreground.BuiltFor(taller));
  foreground.Build(taller);
  int runs = 0;
  foreground.ForEachRun(6, 0, 150, [&](int from, int to) {
    ++runs;
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, 150);
  });
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace zendrel
