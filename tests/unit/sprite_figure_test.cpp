#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "fixtures.h"
#include "saver/sprite_figure.h"
#include "scene/row_kernels.h"

namespace zendrel {
namespace {

// Rows of ground and figure in the shapes that matter: none and all of either, runs at
// both ends, ground between runs, and pixels that are grey but not ground or ground in
// only some channels.
Bitmap Sprite() {
  constexpr int kWidth = 70;
  const std::vector<std::vector<int>> figure_columns = {
      {},
      {0, 69},
      {3, 4, 5, 21, 22, 38, 55},
      {10, 27, 45},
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

bool IsGround(const Bitmap& sprite, int x, int y) {
  const std::uint8_t* pixel = sprite.ScanLine(y) + 3 * x;
  return pixel[0] == kGround && pixel[1] == kGround && pixel[2] == kGround;
}

// For a strip of one frame, of frames that divide it and of frames that leave a narrower
// last one, and parts that cross from one frame into the next.
TEST(SpriteFigure, LeavesOutOnlyGroundOfEveryPartOfEveryRow) {
  const Bitmap sprite = Sprite();
  for (int frame_width : {70, 35, 23}) {
    SpriteFigure figure;
    figure.Build(sprite, frame_width);
    ASSERT_TRUE(figure.BuiltFor(sprite, frame_width));
    for (int y = 0; y < sprite.Height(); ++y) {
      for (int left = 0; left < sprite.Width(); ++left) {
        for (int count = 1; left + count <= sprite.Width(); ++count) {
          const SpriteFigure::Frames frames = figure.FramesOf(left, left + count);
          // All that its figure leaves out is ground; within a frame, it starts and
          // ends on a pixel that is not.
          const Span part = figure.Figure(frames, y, left, left + count);
          ASSERT_TRUE(part.Empty() || (part.left >= left && part.right <= left + count));
          for (int x = left; x < left + count; ++x) {
            if (x >= part.left && x < part.right) continue;
            ASSERT_TRUE(IsGround(sprite, x, y))
                << "figure: frames of " << frame_width << ", row " << y << ", " << count << " from "
                << left << ", column " << x;
          }
          if (left % frame_width == 0 && count == std::min(frame_width, sprite.Width() - left) &&
              !part.Empty()) {
            ASSERT_FALSE(IsGround(sprite, part.left, y) || IsGround(sprite, part.right - 1, y));
          }
        }
      }
    }
    // Columns outside the sprite cross no frame.
    EXPECT_TRUE(figure.Figure(figure.FramesOf(-1, 3), 1, -1, 3).Empty());
    EXPECT_TRUE(figure.Figure(figure.FramesOf(0, sprite.Width() + 1), 1, 0, 71).Empty());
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
  const Span all = figure.Figure(figure.FramesOf(0, 71), 7, 0, 71);
  EXPECT_EQ(all.left, 0);
  EXPECT_EQ(all.right, 71);
}

}  // namespace
}  // namespace zendrel
