#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

#include "fixtures.h"
#include "saver/sprite.h"
#include "scene/random.h"
#include "scene/raster.h"
#include "scene/scene.h"
#include "ui/canvas.h"

namespace zendrel {
namespace {

// The generator's values for the next draws, without disturbing it.
std::vector<int> Peek(std::initializer_list<int> ranges) {
  const std::uint32_t saved = RandSeed;
  std::vector<int> values;
  for (int n : ranges) values.push_back(Random(n));
  RandSeed = saved;
  return values;
}

class Sprite : public test::SceneTest {
 protected:
  void SetUp() override { SetUpSceneAt(1024, 768); }
  void TearDown() override {
    SetTileSink(nullptr);
    SceneTest::TearDown();
  }

  // Sets the sprite up so that the next step puts the frame's left edge at x, top at y.
  static void AimNextStepAt(int x, int y) {
    const std::vector<int> r = Peek({3, 7});
    SpriteX = x - SpeedX - (r[0] - 1);
    SpriteY = y - DriftY - (r[1] - 3);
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

// Steps the sprite in place through every frame, forwards and then backwards, and
// checks each time that the tile's frame area holds expected(FrameIndex, x, y) and
// its margin the plain background.
class FrameContent : public Sprite {
 protected:
  static constexpr Rgb kBackground{200, 150, 100};

  void SetUp() override {
    Sprite::SetUp();
    *ScreenBackground = test::Filled(ScreenWidth, ScreenHeight, kBackground);
    *ScreenMask = test::Filled(ScreenMask->Width(), ScreenHeight, Rgb{});  // hides nothing
  }

  template <typename Expected>
  void ExpectEveryStepShows(Expected expected) {
    StartSprite();
    for (int direction : {-1, 1}) {
      FrameStep = direction;
      for (int i = 0; i < 45; ++i) {
        AimNextStepAt(300, 300);
        StepSprite(false);
        ASSERT_EQ(SpriteTile->Pixel(kTileMargin - 1, kTileMargin - 1), kBackground);
        ASSERT_EQ(SpriteTile->Pixel(kTileMargin + FrameWidth, kTileMargin + FrameHeight),
                  kBackground);
        for (int y = 0; y < FrameHeight; ++y) {
          for (int x = 0; x < FrameWidth; ++x) {
            ASSERT_EQ(SpriteTile->Pixel(kTileMargin + x, kTileMargin + y),
                      expected(FrameIndex, x, y))
                << "frame " << FrameIndex << " pixel (" << x << ", " << y << ")";
          }
        }
      }
    }
  }
};

TEST_F(FrameContent, TileShowsTheFrameThatFrameIndexNames) {
  // Every strip pixel tells its frame, column and row, in colours that are never grey
  // (green at most 140, blue at least 200), so each covers the tile where it lands.
  const auto colour = [](int frame, int x, int y) {
    return Rgb{static_cast<std::uint8_t>(6 * frame), static_cast<std::uint8_t>(x),
               static_cast<std::uint8_t>(200 + y % 50)};
  };
  for (int y = 0; y < FrameHeight; ++y) {
    std::uint8_t* row = SpriteStrip->ScanLine(y);
    for (int frame = 0; frame < 40; ++frame) {
      for (int x = 0; x < FrameWidth; ++x) {
        const Rgb c = colour(frame, x, y);
        std::uint8_t* pixel = row + 3 * (frame * FrameWidth + x);
        pixel[0] = c.b;
        pixel[1] = c.g;
        pixel[2] = c.r;
      }
    }
  }
  ExpectEveryStepShows(colour);
}

TEST_F(FrameContent, TileBlendsTheEmbeddedFrameOverTheBackground) {
  ASSERT_EQ(SpriteStrip->Pixel(0, 0), (Rgb{254, 254, 254}));
  // Grey v scales each background channel by v / 255, rounding down; colour covers.
  const Bitmap strip = *SpriteStrip;
  ExpectEveryStepShows([&strip](int frame, int x, int y) {
    const Rgb p = strip.Pixel(frame * 141 + x, y);
    if (!(p.r == p.g && p.g == p.b)) return p;
    const auto scale = [&](std::uint8_t channel) {
      return static_cast<std::uint8_t>(channel * p.r / 255);
    };
    return Rgb{scale(kBackground.r), scale(kBackground.g), scale(kBackground.b)};
  });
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
    AimNextStepAt(x, y);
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

// One mask pixel at a time under a sprite of one colour. The frame bitmap (and the
// strip under it) is made one pixel larger than the frame both ways, so that the sprite also covers the tile's row
// and column just past the frame, which the occlusion visits as well: tile rows 25 to
// 25 + FrameHeight and columns 25 to 25 + FrameWidth, both ends included.
TEST_F(Occlusion, EachForegroundMaskPixelHidesTheTilePixelOverIt) {
  constexpr Rgb kSprite{0, 128, 255};
  const int last_column = kTileMargin + FrameWidth, last_row = kTileMargin + FrameHeight;
  const int mask_width = ScreenMask->Width();
  const struct {
    const char* what;
    int i, t;  // the tile pixel
    int m;     // the mask column under it
    std::uint8_t red;
    bool hidden;
  } cases[] = {
      {"first pixel of the frame", 25, 25, 100, 255, true},
      {"row past the frame", 60, last_row, 100, 255, true},
      {"column past the frame", last_column, 60, 100, 255, true},
      {"corner past the frame", last_column, last_row, 100, 255, true},
      {"red 201", 60, 60, 100, 201, true},
      {"red 200", 60, 60, 100, 200, false},
      {"mask column 0", 60, 60, 0, 255, false},
      {"mask column 1", 60, 60, 1, 255, true},
      {"last mask column", last_column, 60, mask_width - 1, 255, true},
  };
  constexpr int kTop = 300;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    *ScreenBackground = test::Filled(ScreenWidth, ScreenHeight, kBackground);
    *SpriteStrip = test::Filled(SpriteStrip->Width(), FrameHeight + 1, kSprite);
    *ScreenMask = test::Filled(mask_width, ScreenHeight, Rgb{});
    const int y = kTop - kTileMargin + c.t;
    ScreenMask->ScanLine(y)[3 * c.m + 2] = c.red;
    FrameBitmap->SetSize(FrameWidth + 1, FrameHeight + 1);

    StartSprite();
    FrameIndex = 5;
    FrameStep = 1;
    AimNextStepAt(MaskLeft + kTileMargin + c.m - c.i, kTop);
    StepSprite(false);

    int shown_background = 0;
    for (int t = kTileMargin; t <= last_row; ++t) {
      for (int i = kTileMargin; i <= last_column; ++i) {
        shown_background += SpriteTile->Pixel(i, t) == kBackground;
      }
    }
    EXPECT_EQ(shown_background, c.hidden ? 1 : 0);
    EXPECT_EQ(SpriteTile->Pixel(c.i, c.t), c.hidden ? kBackground : kSprite);
  }
}

// The step against its steps done one after another over the whole tile with the
// routines they name, on a scene whose every pixel differs from its neighbours: grey
// and coloured frame pixels, mask reds on both sides of 200, the tile at the scene's
// edges and beyond them. A frame bitmap one pixel larger than the frame makes the last
// frame reach past the strip.
class StepAgainstItsSteps : public Sprite {
 protected:
  static void PaintScene() {
    for (int y = 0; y < ScreenHeight; ++y) {
      for (int x = 0; x < ScreenWidth; ++x) {
        test::SetPixel(*ScreenBackground, x, y,
                 Rgb{static_cast<std::uint8_t>(x * 7 + y), static_cast<std::uint8_t>(x + y * 5),
                     static_cast<std::uint8_t>(x * y)});
      }
      for (int m = 0; m < ScreenMask->Width(); ++m) {
        const std::uint8_t reds[] = {0, 200, 201, 255, 90};
        test::SetPixel(*ScreenMask, m, y, Rgb{reds[(m * 3 + y) % 5], 255, 255});
      }
    }
    for (int y = 0; y < SpriteStrip->Height(); ++y) {
      for (int x = 0; x < SpriteStrip->Width(); ++x) {
        const auto v = static_cast<std::uint8_t>(x * 11 + y * 3);
        // Two pixels in three grey, the third a colour with two equal channels.
        test::SetPixel(*SpriteStrip, x, y, (x + y) % 3 != 0 ? Rgb{v, v, v} : Rgb{v, v, 7});
      }
    }
  }

  static Bitmap Expected(int frame) {
    Bitmap tile(SpriteTile->Width(), SpriteTile->Height());
    Bitmap frame_bitmap(FrameBitmap->Width(), FrameBitmap->Height());
    CopyFromCanvas(tile, SpriteX - kTileMargin, SpriteY - kTileMargin, *ScreenBackground);
    CopyFromCanvas(frame_bitmap, frame * FrameWidth, 0, *SpriteStrip);
    BlendSprite(frame_bitmap, kTileMargin, kTileMargin, tile);
    for (int t = kTileMargin; t <= kTileMargin + FrameHeight; ++t) {
      const int y = SpriteY - kTileMargin + t;
      if (y < 0 || y >= ScreenHeight) continue;
      for (int i = kTileMargin; i <= kTileMargin + FrameWidth; ++i) {
        const int m = SpriteX - MaskLeft - kTileMargin + i;
        if (m > 0 && m < ScreenMask->Width() && ScreenMask->Pixel(m, y).r > 200) {
          test::SetPixel(tile, i, t, ScreenBackground->Pixel(SpriteX - kTileMargin + i, y));
        }
      }
    }
    return tile;
  }
};

TEST_F(StepAgainstItsSteps, TileIsWhatTheStepsOneAfterAnotherLeave) {
  PaintScene();
  const struct {
    const char* what;
    int x, y, frame;
    bool larger_frame_bitmap;
  } cases[] = {
      {"inside the scene", 300, 300, 5, false},
      {"over the mask band", MaskLeft + 40, 400, 17, false},
      {"across the mask's left end", MaskLeft - 60, 400, 0, false},
      {"across the mask's right end", MaskLeft + ScreenMask->Width() - 80, 200, 39, false},
      {"across the left edge", -60, 250, 12, false},
      {"across the right edge", ScreenWidth - 50, 250, 30, false},
      {"on the right edge", ScreenWidth, 250, 30, false},
      {"across the top", 500, -40, 8, false},
      {"across the bottom", 500, ScreenHeight - 40, 8, false},
      {"above the scene", 500, -300, 8, false},
      {"left of the scene", -FrameWidth - 40, 300, 1, false},
      {"across a corner", ScreenWidth - 30, ScreenHeight - 20, 22, false},
      {"last frame past the strip", MaskLeft + 40, 300, 39, true},
      {"larger frame across the bottom", 200, ScreenHeight - 150, 3, true},
  };
  const int frame_width = FrameBitmap->Width(), frame_height = FrameBitmap->Height();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FrameBitmap->SetSize(frame_width + c.larger_frame_bitmap, frame_height + c.larger_frame_bitmap);
    StartSprite();
    FrameStep = 1;
    FrameIndex = c.frame + 1;
    AimNextStepAt(c.x, c.y);
    StepSprite(false);
    ASSERT_EQ(SpriteX, c.x);
    ASSERT_EQ(FrameIndex, c.frame);
    EXPECT_TRUE(test::SamePixels(*SpriteTile, Expected(c.frame)));
  }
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

// Copies the tile onto the screen where it lies, clipped.
void DrawTile(Bitmap& screen, int x, int y, const Bitmap& tile) {
  const int left = std::max(x, 0), right = std::min(x + tile.Width(), screen.Width());
  const int top = std::max(y, 0), bottom = std::min(y + tile.Height(), screen.Height());
  for (int row = top; row < bottom && left < right; ++row) {
    std::memcpy(screen.ScanLine(row) + 3 * left, tile.ScanLine(row - y) + 3 * (left - x),
                3 * static_cast<std::size_t>(right - left));
  }
}

std::size_t HashOf(const Bitmap& screen) {
  std::size_t hash = 0;
  for (int y = 0; y < screen.Height(); ++y) {
    const auto* row = reinterpret_cast<const char*>(screen.ScanLine(y));
    hash = hash * 31 + std::hash<std::string_view>{}(std::string_view(row, 3 * screen.Width()));
  }
  return hash;
}

// With draw, the tile goes to the sink or is composed straight into 32-bit pixels lent
// for the screen. Over many laps, through the foreground and past every edge, and after
// the saver starts again, the screen stays the one that the plain tiles, composed without
// draw, leave.
class SpriteDrawing : public Sprite, public ::testing::WithParamInterface<bool> {};

TEST_P(SpriteDrawing, LeavesTheScreenOfPlainTiles) {
  constexpr int kSteps = 1500;
  constexpr std::uint8_t kFourth = 0x5A;
  const auto checked = [](int step, bool new_lap) { return step % 50 == 0 || new_lap; };
  Bitmap drawn;
  long long lends = 0, fourth_faults = 0;
  // Lent pixels start as zeros, so that any the step leaves unwritten shows.
  std::vector<std::uint8_t> lent;
  Rect lent_at{};
  PixelLender lender;
  if (GetParam()) {
    lender.lend = [&](int x, int y, int width, int height) {
      EXPECT_TRUE(x >= 0 && y >= 0 && x + width <= drawn.Width() && y + height <= drawn.Height())
          << x << ", " << y << ", " << width << " x " << height;
      lent.assign(4 * static_cast<std::size_t>(width) * height, 0);
      lent_at = Rect{x, y, x + width, y + height};
      ++lends;
      return platform::LentPixels{lent.data(), 4 * static_cast<std::ptrdiff_t>(width), kFourth};
    };
    lender.show = [&] {
      for (int r = 0; r < lent_at.Height(); ++r) {
        for (int i = 0; i < lent_at.Width(); ++i) {
          const std::uint8_t* from = &lent[4 * (static_cast<std::size_t>(r) * lent_at.Width() + i)];
          std::memcpy(drawn.ScanLine(lent_at.top + r) + 3 * (lent_at.left + i), from, 3);
          fourth_faults += from[3] != kFourth;
        }
      }
    };
  }
  SetTileSink([&](const Bitmap& tile, int x, int y) { DrawTile(drawn, x, y, tile); }, lender);
  int laps = 0;
  for (int show = 0; show < 2; ++show) {
    const std::uint32_t seed = RandSeed;
    Bitmap plain = *ScreenBackground;
    std::vector<std::size_t> plain_hashes;
    StartSprite();
    for (int i = 0; i < kSteps; ++i) {
      const int before = SpriteX;
      StepSprite(false);
      DrawTile(plain, SpriteX - kTileMargin, SpriteY - kTileMargin, *SpriteTile);
      if (checked(i, SpriteX < before)) plain_hashes.push_back(HashOf(plain));
    }

    RandSeed = seed;
    drawn = *ScreenBackground;
    StartSprite();
    std::size_t next = 0;
    for (int i = 0; i < kSteps; ++i) {
      const int before = SpriteX;
      StepSprite(true);
      if (SpriteX < before) ++laps;
      if (checked(i, SpriteX < before)) {
        ASSERT_LT(next, plain_hashes.size());
        ASSERT_EQ(HashOf(drawn), plain_hashes[next++]) << "step " << i;
      }
    }
    ASSERT_TRUE(test::SamePixels(plain, drawn));
  }
  EXPECT_GE(laps, 4);
  if (GetParam()) {
    EXPECT_GT(lends, kSteps) << "most steps compose into lent pixels";
    EXPECT_EQ(fourth_faults, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(IntoTheTileAndIntoLentPixels, SpriteDrawing, ::testing::Bool());

}  // namespace
}  // namespace zendrel
