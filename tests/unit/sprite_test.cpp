#include <gtest/gtest.h>

#include <vector>

#include "fixtures.h"
#include "saver/sprite.h"
#include "scene/random.h"
#include "scene/scene.h"
#include "ui/canvas.h"

namespace zendrel {
namespace {

class Sprite : public test::SceneTest {
 protected:
  void SetUp() override { SetUpSceneAt(1024, 768); }
  void TearDown() override {
    SetTileSink(nullptr);
    SceneTest::TearDown();
  }
};

TEST_F(Sprite, StartAndFirstStepFromAFreshGenerator) {
  StartSprite();
  EXPECT_EQ(SpriteX, -141);
  EXPECT_EQ(SpriteY, 192);
  EXPECT_EQ(SpeedX, 15);
  EXPECT_EQ(DriftY, 3);
  EXPECT_EQ(FrameIndex, 0);
  EXPECT_EQ(FrameStep, -1);
  StepSprite(false);
  EXPECT_EQ(SpriteX, -127);
  EXPECT_EQ(SpriteY, 196);
  EXPECT_EQ(FrameIndex, 1);
}

TEST_F(Sprite, FramesCycleInBothDirections) {
  StartSprite();
  SpeedX = 0;  // keep the sprite from respawning
  for (int step : {-1, 1}) {
    FrameStep = step;
    FrameIndex = 0;
    std::vector<int> seen;
    for (int i = 0; i < 42; ++i) {
      StepSprite(false);
      SpriteX = -141;
      seen.push_back(FrameIndex);
    }
    const std::vector<int> start = step == -1 ? std::vector<int>{1, 2, 3} : std::vector<int>{39, 38, 37};
    EXPECT_EQ(std::vector<int>(seen.begin(), seen.begin() + 3), start);
    EXPECT_EQ(seen[39], 0);
    EXPECT_EQ(seen[40], start[0]);
  }
}

// The generator's values for the next draws, without disturbing it.
std::vector<int> Peek(std::initializer_list<int> ranges) {
  const std::uint32_t saved = RandSeed;
  std::vector<int> values;
  for (int n : ranges) values.push_back(Random(n));
  RandSeed = saved;
  return values;
}

TEST_F(Sprite, RespawnsOnlyPastTheRightEdgeAndKeepsTheFrame) {
  StartSprite();
  // A step that lands exactly on the right edge does not respawn.
  const int jitter = Peek({3})[0] - 1;
  SpriteX = ScreenWidth - SpeedX - jitter;
  FrameIndex = 17;
  FrameStep = 1;
  StepSprite(false);
  EXPECT_EQ(SpriteX, ScreenWidth);
  EXPECT_EQ(FrameIndex, 16);

  // The next one does, drawing in order: jitter, drift, then the new lap.
  const std::vector<int> r = Peek({3, 7, 141, 384, 10, 7, 2});
  StepSprite(false);
  EXPECT_EQ(SpriteX, -141 - r[2]);
  EXPECT_EQ(SpriteY, r[3] + 192);
  EXPECT_EQ(SpeedX, r[4] + 15);
  EXPECT_EQ(DriftY, r[5] - 3);
  EXPECT_EQ(FrameStep, r[6] != 0 ? 1 : -1);
  EXPECT_EQ(FrameIndex, 15);
}

// Steps once with a plain background and a mask of one red value over the columns
// that pass, and says which tile pixels of the frame show the background again.
class Occlusion : public Sprite {
 protected:
  static constexpr Rgb kBackground{101, 151, 201};

  void PrepareScene(std::uint8_t mask_red, int first_mask_column) {
    *ScreenBackground = test::Filled(ScreenWidth, ScreenHeight, kBackground);
    *ScreenMask = test::Filled(ScreenMask->Width(), ScreenHeight, Rgb{});
    Draw(*ScreenMask, first_mask_column, 0,
         test::Filled(ScreenMask->Width() - first_mask_column, ScreenHeight, Rgb{mask_red, 0, 0}));
  }

  // Places the sprite so that after the next step the frame's left edge is at x, top at y.
  void StepTo(int x, int y) {
    StartSprite();
    const std::vector<int> r = Peek({3, 7});
    SpriteX = x - SpeedX - (r[0] - 1);
    SpriteY = y - DriftY - (r[1] - 3);
    StepSprite(false);
    ASSERT_EQ(SpriteX, x);
    ASSERT_EQ(SpriteY, y);
  }

  bool ShowsBackground(int frame_x, int frame_y) const {
    return SpriteTile->Pixel(kTileMargin + frame_x, kTileMargin + frame_y) == kBackground;
  }
};

TEST_F(Occlusion, RedAbove200HidesTheSpriteAnd200DoesNot) {
  for (std::uint8_t red : {200, 201}) {
    PrepareScene(red, 1);
    StepTo(MaskLeft + 100, 300);
    int hidden = 0;
    for (int y = 0; y < FrameHeight; ++y) {
      for (int x = 0; x < FrameWidth; ++x) hidden += ShowsBackground(x, y);
    }
    EXPECT_EQ(hidden, red == 201 ? FrameWidth * FrameHeight : 0) << int(red);
  }
}

TEST_F(Occlusion, MaskColumnZeroNeverHides) {
  PrepareScene(255, 0);
  StepTo(MaskLeft - 10, 300);  // frame column 10 lies over mask column 0
  for (int y = 0; y < FrameHeight; ++y) {
    ASSERT_FALSE(ShowsBackground(10, y)) << y;
    ASSERT_TRUE(ShowsBackground(11, y)) << y;
  }
}

TEST_F(Occlusion, RowsOutsideTheSceneAreNotTouched) {
  PrepareScene(255, 1);
  StepTo(MaskLeft + 100, -20);
  // Rows above the scene keep the blended frame over the white outside area.
  EXPECT_FALSE(ShowsBackground(0, 19));
  EXPECT_TRUE(ShowsBackground(0, 20));
}

TEST_F(Sprite, DrawHandsTheTileToTheSinkAtItsScenePosition) {
  int calls = 0, at_x = 0, at_y = 0;
  SetTileSink([&](const Bitmap& tile, int x, int y) {
    ++calls;
    at_x = x;
    at_y = y;
    EXPECT_EQ(&tile, SpriteTile.get());
  });
  StartSprite();
  StepSprite(false);
  EXPECT_EQ(calls, 0);
  StepSprite(true);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(at_x, SpriteX - 25);
  EXPECT_EQ(at_y, SpriteY - 25);
}

}  // namespace
}  // namespace zendrel
