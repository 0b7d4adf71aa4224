/*
 * Pins down, pixel by pixel, how bitmaps resize and change format and how the canvas functions
 * clip, stretch and copy them. A test builds a small source, runs the operation, then compares
 * against a filled bitmap, a colour computed from the coordinates or rows of text. The Mono and
 * Picture helpers turn such rows into a 1-bit bitmap and a bitmap back into rows, so the CopyRect
 * shrink test reads as pictures. Tests share nothing but the colour constants and helpers, so
 * their order does not matter.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures.h"
#include "ui/canvas.h"

namespace zendrel {
namespace {

using test::Filled;

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};
// Three different channel values, so a swap of channels would show.
constexpr Rgb kRed{200, 10, 20};

TEST(Bitmap, NewBitmapIsWhite) {
  Bitmap bitmap;
  bitmap.SetWidth(3);
  bitmap.SetHeight(2);
  EXPECT_TRUE(test::SamePixels(bitmap, Filled(3, 2, kWhite)));
}

TEST(Bitmap, ResizeKeepsTopLeftAndWhitensNewArea) {
  Bitmap bitmap = Filled(4, 3, kRed);
  bitmap.SetWidth(2);
  bitmap.SetHeight(1);
  // Growing back must not bring old pixels back: (2, 0) was red before the shrink to 2 x 1 and has
  // to be white now.
  bitmap.SetWidth(3);
  bitmap.SetHeight(2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(bitmap.Pixel(x, y), (x < 2 && y < 1) ? kRed : kWhite) << x << "," << y;
    }
  }
}

// Every pixel of the part kept stays where it was, whether the bitmap is reshaped in the
// pixels it has (no wider, no larger) or moved into new ones; 24-bit and 1-bit alike.
TEST(Bitmap, ResizeKeepsEveryPixelOfTheTopLeftPartInPlaceOrNot) {
  for (const PixelFormat format : {PixelFormat::pf24bit, PixelFormat::pf1bit}) {
    Bitmap bitmap(13, 6, format);
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 13; ++x) {
        if (format == PixelFormat::pf24bit) {
          // No value wraps (the largest is 12 * 19 + 5 = 233) and no two pixels are alike, so a
          // pixel that moved to another place is noticed.
          test::SetPixel(bitmap, x, y,
                         Rgb{static_cast<std::uint8_t>(x * 19 + y), static_cast<std::uint8_t>(x + y * 41),
                             static_cast<std::uint8_t>(x * y)});
        } else if ((x + 2 * y) % 3 == 0) {
          // Clears a bit to make the pixel black. The leftmost pixel is the top bit: x = 10 is
          // mask 0x20 of byte 1.
          bitmap.ScanLine(y)[x / 8] &= static_cast<std::uint8_t>(~(0x80 >> (x % 8)));
        }
      }
    }
    Bitmap model = bitmap;
    // Each size starts from what the one before left, so the order matters: 5 x 3 then 5 x 5 must
    // show rows 3 and 4 white, though they once held pixels.
    const struct {
      int width, height;
    } sizes[] = {{5, 6}, {5, 3}, {5, 5}, {2, 5}, {9, 7}, {1, 1}, {13, 6}, {12, 2}, {12, 6}};
    for (const auto& size : sizes) {
      SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
      Bitmap expected(size.width, size.height, format);
      // The same index has to mean the same colour in both bitmaps.
      expected.Colors() = model.Colors();
      for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
          const bool kept = x < model.Width() && y < model.Height();
          if (format == PixelFormat::pf24bit) {
            test::SetPixel(expected, x, y, kept ? model.Pixel(x, y) : kWhite);
          } else if (kept && model.Pixel(x, y) == kBlack) {
            expected.ScanLine(y)[x / 8] &= static_cast<std::uint8_t>(~(0x80 >> (x % 8)));
          }
        }
      }
      // Two separate reshapes: 2 x 5 to 9 x 7 passes through 9 x 5.
      bitmap.SetWidth(size.width);
      bitmap.SetHeight(size.height);
      EXPECT_TRUE(test::SamePixels(bitmap, expected));
      // What was cut off is lost to the model too, so later sizes expect white there.
      model = expected;
    }
  }
}

TEST(Bitmap, ConvertingIndexedPixelsTakesTheirTableColoursExactly) {
  Bitmap indexed(3, 1, PixelFormat::pf8bit);
  indexed.Colors()[7] = Rgb{1, 2, 3};
  // One step from white, so a conversion that rounds colours would fail.
  indexed.Colors()[9] = Rgb{254, 254, 254};
  indexed.ScanLine(0)[0] = 7;
  indexed.ScanLine(0)[1] = 9;
  indexed.ScanLine(0)[2] = 7;
  indexed.SetPixelFormat(PixelFormat::pf24bit);
  EXPECT_EQ(indexed.Format(), PixelFormat::pf24bit);
  EXPECT_EQ(indexed.Pixel(0, 0), (Rgb{1, 2, 3}));
  EXPECT_EQ(indexed.Pixel(1, 0), (Rgb{254, 254, 254}));
  EXPECT_EQ(indexed.Width(), 3);
}

TEST(Canvas, DrawClipsToTheTarget) {
  Bitmap target = Filled(4, 4, kWhite);
  // Covers columns -1 to 1 and rows 2 to 4, of which columns 0 to 1 and rows 2 to 3 lie in the
  // target.
  Draw(target, -1, 2, Filled(3, 3, kRed));
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(target.Pixel(x, y), (x < 2 && y >= 2) ? kRed : kWhite) << x << "," << y;
    }
  }
}

TEST(Canvas, StretchDrawRepeatsAndDropsWholeRowsAndColumns) {
  Bitmap source(2, 2);
  const Rgb colours[2][2] = {{Rgb{10, 0, 0}, Rgb{20, 0, 0}}, {Rgb{30, 0, 0}, Rgb{40, 0, 0}}};
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) Draw(source, x, y, Filled(1, 1, colours[y][x]));
  }
  Bitmap grown(4, 4);
  StretchDraw(grown, Rect{0, 0, 4, 4}, source);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(grown.Pixel(x, y), colours[y / 2][x / 2]);
  }
  Bitmap same(2, 2);
  StretchDraw(same, Rect{0, 0, 2, 2}, source);
  EXPECT_TRUE(test::SamePixels(same, source));
  // An average of the four would give red 25 instead of 10.
  Bitmap shrunk(1, 1);
  StretchDraw(shrunk, Rect{0, 0, 1, 1}, source);
  EXPECT_EQ(shrunk.Pixel(0, 0), colours[0][0]);  // one source pixel, not an average
}

// A 1-bit picture from rows of '#' (white, index 1) and '.' (black, index 0).
Bitmap Mono(const std::vector<std::string>& rows) {
  // The first row sets the width, so there must be one, and no other may be shorter.
  Bitmap bitmap(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()),
                PixelFormat::pf1bit);
  for (int y = 0; y < bitmap.Height(); ++y) {
    std::uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x) {
      const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
      // Writes the bit either way, so the result does not depend on what a new bitmap holds.
      row[x / 8] = rows[y][x] == '#' ? (row[x / 8] | bit) : (row[x / 8] & ~bit);
    }
  }
  return bitmap;
}

std::vector<std::string> Picture(const Bitmap& bitmap) {
  std::vector<std::string> rows;
  for (int y = 0; y < bitmap.Height(); ++y) {
    std::string row;
    for (int x = 0; x < bitmap.Width(); ++x) {
      const Rgb p = bitmap.Pixel(x, y);
      // A blended colour becomes '?' and fails the comparison instead of passing for black or
      // white.
      row += p == kWhite ? '#' : p == kBlack ? '.' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(Canvas, CopyRectShrinkIsTheAndOfEachRunSoBlackWins) {
  const Bitmap mask = Mono({"##.#", "####", "#.##", "####"});
  Bitmap half(2, 2);
  // The top right pixel comes from ".#" over "##": one black among four makes it black.
  CopyRect(half, Rect{0, 0, 2, 2}, mask, Rect{0, 0, 4, 4});
  EXPECT_EQ(Picture(half), (std::vector<std::string>{"#.", ".#"}));

  // Growing repeats; the axes scale independently.
  Bitmap wide(8, 2);
  // Rows halve while columns double: rows 0 and 1 combine to "##.#", which widens to "####..##".
  CopyRect(wide, Rect{0, 0, 8, 2}, mask, Rect{0, 0, 4, 4});
  EXPECT_EQ(Picture(wide), (std::vector<std::string>{"####..##", "##..####"}));
}

TEST(Canvas, CopyRectOutsideTheSourceReadsWhite) {
  const Bitmap source = Filled(2, 2, kRed);
  // Black at first, so white around the edge proves those pixels were written, not skipped.
  Bitmap target = Filled(4, 4, kBlack);
  // Same size on both sides, so target x reads source x - 1 and only 1 and 2 fall inside.
  CopyRect(target, Rect{0, 0, 4, 4}, source, Rect{-1, -1, 3, 3});
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      const bool inside = x >= 1 && x <= 2 && y >= 1 && y <= 2;
      EXPECT_EQ(target.Pixel(x, y), inside ? kRed : kWhite) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace zendrel
