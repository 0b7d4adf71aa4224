/*
 * Checks the routines that halve, blend and copy bitmaps on small images built by hand, along with
 * two text and path helpers. Expected pixels come from short tables or from a plain model worked
 * one pixel at a time: t * s / 255 under a grey sprite pixel, a straight copy of a coloured one.
 * Blending is tested on bitmaps through BlendSprite and on bare rows with each available kernel.
 * Where whole targets are compared, a write outside the sprite's rectangle fails too.
 */
#include <vector>

#include <gtest/gtest.h>

#include "fixtures.h"
#include "platform/headless/headless.h"
#include "scene/raster.h"
#include "scene/row_kernels.h"

namespace zendrel {
namespace {

using test::Filled;

// A pixel is three bytes in the order blue, green, red, so its blue is at 3 * x.
void SetBlue(Bitmap& bitmap, int x, int y, std::uint8_t value) { bitmap.ScanLine(y)[3 * x] = value; }

TEST(HalveBitmap, AveragesEachTwoByTwoBlockRoundingUp) {
  struct Case {
    std::uint8_t a, b, c, d, expected;
  };
  // The mean is (a + b + c + d + 3) / 4: a sum of 1 gives 4 / 4 = 1 and a sum of 10 gives 13 / 4 =
  // 3, so a remainder rounds up.
  for (const Case& k : {Case{0, 0, 0, 1, 1}, Case{255, 255, 255, 255, 255}, Case{10, 10, 10, 11, 11},
                        Case{0, 0, 0, 0, 0}, Case{1, 2, 3, 4, 3}}) {
    Bitmap block = Filled(2, 2, Rgb{});
    SetBlue(block, 0, 0, k.a);
    SetBlue(block, 1, 0, k.b);
    SetBlue(block, 0, 1, k.c);
    SetBlue(block, 1, 1, k.d);
    HalveBitmap(block);
    ASSERT_EQ(block.Width(), 1);
    ASSERT_EQ(block.Height(), 1);
    EXPECT_EQ(block.ScanLine(0)[0], k.expected) << int(k.a) << int(k.b) << int(k.c) << int(k.d);
  }
}

TEST(HalveBitmap, InPlaceEqualsAveragingAnUntouchedCopyAndDropsOddEdges) {
  Bitmap bitmap(5, 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 15; ++x) bitmap.ScanLine(y)[x] = static_cast<std::uint8_t>(17 * x + 50 * y);
  }
  // Halving writes into the bitmap it reads from, so the expected means need the values from
  // before the call.
  const Bitmap original = bitmap;
  HalveBitmap(bitmap);
  ASSERT_EQ(bitmap.Width(), 2);
  ASSERT_EQ(bitmap.Height(), 1);
  for (int x = 0; x < 2; ++x) {
    for (int c = 0; c < 3; ++c) {
      const auto at = [&](int xx, int yy) { return original.ScanLine(yy)[3 * xx + c]; };
      // Blocks start at even columns and rows; the fifth column and the third row have no partner
      // and enter no mean.
      const int mean = (at(2 * x, 0) + at(2 * x + 1, 0) + at(2 * x, 1) + at(2 * x + 1, 1) + 3) / 4;
      EXPECT_EQ(bitmap.ScanLine(0)[3 * x + c], mean) << x << "," << c;
    }
  }
  // One column makes no full block, so no columns are left, while the rows still halve from 4 to
  // 2.
  Bitmap thin(1, 4);
  HalveBitmap(thin);
  EXPECT_EQ(thin.Width(), 0);
  EXPECT_EQ(thin.Height(), 2);
}

TEST(BlendSprite, GreyMultipliesAndColourCovers) {
  struct Case {
    Rgb sprite;
    std::uint8_t target;
    Rgb expected;
  };
  // Products are cut, not rounded: 128 * 200 / 255 is 100 and 254 * 1 / 255 is 0. A grey of 255
  // leaves the target as it is. In the last case red is one lower than the other channels, which
  // is enough to make the pixel coloured and have it copied.
  for (const Case& k : {Case{{128, 128, 128}, 200, {100, 100, 100}},
                        Case{{254, 254, 254}, 255, {254, 254, 254}},
                        Case{{254, 254, 254}, 1, {0, 0, 0}},
                        Case{{255, 255, 255}, 77, {77, 77, 77}},
                        Case{{0, 0, 0}, 77, {0, 0, 0}},
                        Case{{253, 254, 254}, 9, {253, 254, 254}}}) {
    Bitmap sprite = Filled(1, 1, k.sprite);
    Bitmap target = Filled(1, 1, Rgb{k.target, k.target, k.target});
    BlendSprite(sprite, 0, 0, target);
    EXPECT_EQ(target.Pixel(0, 0), k.expected) << int(k.sprite.r) << " on " << int(k.target);
  }
}

TEST(BlendSprite, MultiplyIsExactIntegerDivisionForEveryValue) {
  Bitmap target(256, 256);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) std::fill_n(target.ScanLine(y) + 3 * x, 3, std::uint8_t(x));
  }
  // Sprite row y is grey y and target column x holds x, so one call covers all 65,536 products.
  Bitmap sprite(256, 256);
  for (int y = 0; y < 256; ++y) std::fill_n(sprite.ScanLine(y), 3 * 256, std::uint8_t(y));
  BlendSprite(sprite, 0, 0, target);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) ASSERT_EQ(target.ScanLine(y)[3 * x], x * y / 255) << x << "*" << y;
  }
}

// Sprite rows of ground, of mixed and of coloured pixels at every offset, against the rule
// applied one pixel at a time; the widths cover whole blocks and every remainder.
TEST(BlendSprite, WideRowsFollowThePixelRuleEverywhere) {
  // A fixed seed gives the same pixels on each run, so a failing width can be repeated.
  std::uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<std::uint8_t>(seed >> 16);
  };
  for (int width = 17; width <= 70; ++width) {
    // The sprite goes to (2, 1), which leaves two target columns at either side and one row above
    // and below it to show stray writes.
    Bitmap sprite(width, 3), target(width + 4, 5);
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < width; ++x) {
        // Row 0 mostly the ground, row 1 mixed, row 2 all coloured.
        std::uint8_t* p = sprite.ScanLine(y) + 3 * x;
        const std::uint8_t v = y == 0 && next() % 8 != 0 ? 254 : next();
        p[0] = p[1] = p[2] = v;
        if (y == 2 || (y == 1 && next() % 3 == 0)) {
          // The XOR value is 1 to 255, never 0, so one channel is sure to change and the pixel is
          // no longer grey.
          p[next() % 3] ^= static_cast<std::uint8_t>(1 + next() % 255);
        }
      }
    }
    for (int y = 0; y < 5; ++y) {
      for (int i = 0; i < 3 * (width + 4); ++i) target.ScanLine(y)[i] = next();
    }
    Bitmap expected = target;
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < width; ++x) {
        const std::uint8_t* s = sprite.ScanLine(y) + 3 * x;
        std::uint8_t* t = expected.ScanLine(y + 1) + 3 * (x + 2);
        const bool grey = s[0] == s[1] && s[1] == s[2];
        for (int c = 0; c < 3; ++c) t[c] = grey ? static_cast<std::uint8_t>(t[c] * s[c] / 255) : s[c];
      }
    }
    BlendSprite(sprite, 2, 1, target);
    ASSERT_TRUE(test::SamePixels(target, expected)) << "width " << width;
  }
}

// A ground row with one pixel that is nearly grey, or has some channels of 254, at every
// column: a vector that ends inside that pixel must not take it for ground.
TEST(BlendRow, NearGreyPixelInTheGroundIsCopiedOnEveryKernelAndColumn) {
  constexpr std::uint8_t kBelow = 200;
  const Rgb near_greys[] = {{254, 254, 253}, {253, 254, 254}, {254, 10, 10}, {254, 254, 0}};
  std::vector<int> widths;
  for (int width = 1; width <= 70; ++width) widths.push_back(width);
  widths.push_back(141);
  for (const RowKernel kernel : AvailableRowKernels()) {
    for (const int width : widths) {
      for (const Rgb odd : near_greys) {
        for (int column = 0; column < width; ++column) {
          // Both rows are exactly 3 * width bytes, with no slack behind the last pixel for a
          // kernel to read or write.
          std::vector<std::uint8_t> sprite(3 * width, 254), target(3 * width, kBelow);
          sprite[3 * column] = odd.b;
          sprite[3 * column + 1] = odd.g;
          sprite[3 * column + 2] = odd.r;
          BlendRowWith(kernel, sprite.data(), target.data(), width);
          // The neighbours are checked as well as the odd pixel: they must still be multiplied,
          // not copied along with it.
          for (int x = 0; x < width; ++x) {
            const Rgb got{target[3 * x + 2], target[3 * x + 1], target[3 * x]};
            // 200 * 254 div 255 is 199.
            const Rgb want = x == column ? odd : Rgb{199, 199, 199};
            ASSERT_EQ(got, want) << "kernel " << static_cast<int>(kernel) << ", width " << width
                                 << ", odd pixel at " << column << ", pixel " << x;
          }
        }
      }
    }
  }
}

TEST(BlendSprite, ClippedPathMatchesTheUnclippedInsideAndTouchesNothingOutside) {
  Bitmap sprite(3, 2);
  // Row 0 takes the copying rule and row 1 the multiplying one, so clipping is tried with both.
  for (int x = 0; x < 3; ++x) {
    sprite.ScanLine(0)[3 * x] = 10;  // coloured
    std::fill_n(sprite.ScanLine(1) + 3 * x, 3, std::uint8_t(128));
  }
  Bitmap inside = Filled(4, 2, Rgb{200, 200, 200});
  BlendSprite(sprite, 1, 0, inside);  // touches the right edge: unclipped
  Bitmap clipped = Filled(4, 2, Rgb{200, 200, 200});
  BlendSprite(sprite, -1, 0, clipped);  // column 0 of the sprite falls outside
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) EXPECT_EQ(clipped.Pixel(x, y), inside.Pixel(x + 1, y));
    // The clipped sprite ends before column -1 + 3 = 2, so this column keeps its fill.
    EXPECT_EQ(clipped.Pixel(2, y), (Rgb{200, 200, 200}));
  }
  Bitmap untouched = Filled(4, 2, Rgb{200, 200, 200});
  // Column 10 is past the width of 4, and the sprite's rows -5 and -4 lie above the target, so no
  // pixel lands.
  BlendSpriteClipped(sprite, 10, -5, untouched);
  EXPECT_TRUE(test::SamePixels(untouched, Filled(4, 2, Rgb{200, 200, 200})));
}

TEST(CopyFromCanvas, CopiesTheRectangleOfTheTargetsSize) {
  Bitmap source(6, 5);
  for (int y = 0; y < 5; ++y) {
    // Rows step by 20 and x stays below 18, so no two bytes are equal and a copy from the wrong
    // place shows.
    for (int x = 0; x < 18; ++x) source.ScanLine(y)[x] = static_cast<std::uint8_t>(x + 20 * y);
  }
  Bitmap tile(3, 2);
  // The tile's own size sets the extent: source columns 2 to 4 and rows 3 to 4, which reaches the
  // last row.
  CopyFromCanvas(tile, 2, 3, source);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) EXPECT_EQ(tile.Pixel(x, y), source.Pixel(x + 2, y + 3));
  }
}

TEST(Strings, UnderscoresToSpaces) {
  EXPECT_EQ(UnderscoresToSpaces("Zendrel_Saver"), "Zendrel Saver");
  EXPECT_EQ(UnderscoresToSpaces(""), "");
  // Each underscore becomes its own space; neighbours are not merged.
  EXPECT_EQ(UnderscoresToSpaces("__"), "  ");
}

TEST(Strings, GetTempDirEndsWithASeparatorOrIsEmpty) {
  headless::SetTempPath("/some/where/");
  EXPECT_EQ(GetTempDir(), "/some/where/");
  headless::SetTempPath("");
  EXPECT_EQ(GetTempDir(), "");
}

}  // namespace
}  // namespace zendrel
