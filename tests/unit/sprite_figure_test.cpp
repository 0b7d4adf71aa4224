#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "fixtures.h"
#include "saver/sprite_figure.h"
#include "scene/row_kernels.h"

namespace zendrel {
namespace {

TEST(BlendGroundRow, IsTheBlendOfAGroundRowForEveryValueAndLength) {
  const std::vector<std::uint8_t> ground(3 * 256, kGround);
  std::vector<std::uint8_t> under(3 * 256 + 3);
  for (std::size_t i = 0; i < under.size(); ++i) under[i] = static_cast<std::uint8_t>(i / 3 + i % 3);
  for (RowKernel kernel : AvailableRowKernels()) {
    for (int count : {1, 2, 5, 6, 11, 16, 21, 32, 33, 100, 255, 256}) {
      std::vector<std::uint8_t> blended = under, darkened = under;
      BlendRowWith(kernel, ground.data(), blended.data(), count);
      BlendGroundRow(darkened.data(), count);
      // The pixel past the count is left as it was by both.
      ASSERT_EQ(darkened, blended) << static_cast<int>(kernel) << ", " << count << " pixels";
    }
  }
}

// Rows of ground and figure in the shapes that matter: none and all of either, runs at
// both ends, gaps on either side of the width at which runs are blended together, and
// pixels that are grey but not ground or ground in only some channels.
Bitmap Sprite() {
  constexpr int kWidth = 70;
  const std::vector<std::vector<int>> figure_columns = {
      {},
      {0, 69},
      {3, 4, 5, 21, 22, 38, 55},       // gaps of 15, 15, 16 and 16 after a run
      {10, 27, 45},                    // gaps of 16 and 17
      {},                              // filled below: all figure
  };
  Bitmap sprite = test::Filled(kWidth, 8, Rgb{kGround, kGround, kGround});
  for (std::size_t y = 0; y < figure_columns.size(); ++y) {
    for (int x : figure_columns[y]) test::SetPixel(sprite, x, static_cast<int>(y), Rgb{10, 200, 30});
  }
  for (int x = 0; x < kWidth; ++x) test::SetPixel(sprite, x, 4, Rgb{static_cast<std::uint8_t>(x), 5, 9});
  test::SetPixel(sprite, 30, 5, Rgb{253, 253, 253});
  test::SetPixel(sprite, 31, 5, Rgb{kGround, kGround, 0});
  test::SetPixel(sprite, 0, 6, Rgb{0, kGround, kGround});
  for (int x = 0; x < kWidth; x += 2) test::SetPixel(sprite, x, 7, Rgb{100, 100, 100});
  return sprite;
}

// For a strip of one frame, of frames that divide it and of frames that leave a narrower
// last one, and parts that cross from one frame into the next.
TEST(SpriteFigure, BlendsEveryPartOfEveryRowAsTheWholeBlendDoes) {
  const Bitmap sprite = Sprite();
  std::vector<std::uint8_t> under(3 * sprite.Width() + 3);  // and one pixel past, left alone
  for (std::size_t i = 0; i < under.size(); ++i) under[i] = static_cast<std::uint8_t>(37 * i + 11);
  for (int frame_width : {70, 35, 23}) {
    SpriteFigure figure;
    figure.Build(sprite, frame_width);
    ASSERT_TRUE(figure.BuiltFor(sprite, frame_width));
    for (int y = 0; y < sprite.Height(); ++y) {
      for (int left = 0; left < sprite.Width(); ++left) {
        for (int count = 1; left + count <= sprite.Width(); ++count) {
          std::vector<std::uint8_t> expected(under.begin(), under.begin() + 3 * count + 3);
          std::vector<std::uint8_t> blended = expected;
          BlendRow(sprite.ScanLine(y) + 3 * left, expected.data(), count);
          figure.BlendRow(sprite, y, left, count, blended.data());
          ASSERT_EQ(blended, expected)
              << "frames of " << frame_width << ", row " << y << ", " << count << " from " << left;
          // Over the same pixels, written widened: the fourth bytes as given, the pixel
          // past the count left alone.
          std::vector<std::uint8_t> wide(4 * static_cast<std::size_t>(count) + 4, 0xEE);
          figure.BlendRowWidened(sprite, y, left, count, under.data(), wide.data(), 0x77);
          for (int j = 0; j <= count; ++j) {
            for (int c = 0; c < 4; ++c) {
              const int want = j == count ? 0xEE : c == 3 ? 0x77 : expected[3 * j + c];
              ASSERT_EQ(wide[4 * j + c], want)
                  << "widened: frames of " << frame_width << ", row " << y << ", " << count
                  << " from " << left << ", pixel " << j << " byte " << c;
            }
          }
        }
      }
    }
  }
}

TEST(SpriteFigure, IsBuiltAgainForASpriteOfAnotherSizeOrFrameWidth) {
  SpriteFigure figure;
  EXPECT_FALSE(figure.BuiltFor(Sprite(), 35));
  figure.Build(Sprite(), 35);
  EXPECT_FALSE(figure.BuiltFor(Sprite(), 23));
  const Bitmap wider = test::Filled(71, 8, Rgb{1, 2, 3});
  EXPECT_FALSE(figure.BuiltFor(wider, 35));
  // No frame width, as from a strip narrower than its frame count: one frame.
  figure.Build(wider, 0);
  EXPECT_TRUE(figure.BuiltFor(wider, 0));
  std::vector<std::uint8_t> expected(3 * 71, 50), blended = expected;
  BlendRow(wider.ScanLine(7), expected.data(), 71);
  figure.BlendRow(wider, 7, 0, 71, blended.data());
  EXPECT_EQ(blended, expected);
}

}  // namespace
}  // namespace zendrel
