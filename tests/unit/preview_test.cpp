#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/preview.h"
#include "fixtures.h"
#include "platform/headless/headless.h"
#include "saver/sprite.h"
#include "scene/random.h"
#include "scene/raster.h"
#include "scene/scene.h"
#include "ui/canvas.h"

namespace zendrel {
namespace {

// The scene loaded as the preview's start-up leaves it, on a screen of the case's size.
class Preview : public test::SceneTest {
 protected:
  static void LoadSceneOn(platform::ScreenSize screen) {
    FreeScene();
    headless::SetScreenSize(screen.width, screen.height);
    RandSeed = 0;
    LoadScene();
  }
  void TearDown() override {
    SetSceneCutter(nullptr);
    SceneTest::TearDown();
  }

  static void CutFrom(PreviewScene& scene) {
    SetSceneCutter([&scene](const Rect& tile) { return scene.CutSceneAround(tile); });
  }

  // The tile where the sprite is, composed from the whole scene at the preview's scene
  // size, which a preview larger than a band never holds; the scene's cutter is left as
  // it was.
  static Bitmap WholeSceneTile(PreviewScene& scene) {
    if (scene.HoldsWholeScene()) {
      ComposeSpriteTile();
      return *SpriteTile;
    }
    FitSceneToScreen();
    SetSceneCutter(nullptr);
    ComposeSpriteTile();
    CutFrom(scene);
    return *SpriteTile;
  }
};

// The picture as a whole: the whole scene with the tile over it, halved down.
Bitmap WholePicture(const PreviewScene& scene, const Bitmap& tile) {
  Bitmap picture = *ScreenBackground;
  Draw(picture, SpriteX - kTileMargin, SpriteY - kTileMargin, tile);
  for (int factor = scene.Supersampling(); factor > 1; factor /= 2) HalveBitmap(picture);
  return picture;
}

Bitmap BandedPicture(PreviewScene& scene, int band_rows) {
  Bitmap picture(scene.Width(), scene.Height());
  int next = 0;
  scene.DrawPicture(0, scene.Height(), band_rows, [&](const Bitmap& band, int y) {
    EXPECT_EQ(y, next);
    EXPECT_EQ(band.Width(), scene.Width());
    EXPECT_GE(band.Height(), 1);
    EXPECT_LE(band.Height(), band_rows);
    next = y + band.Height();
    Draw(picture, 0, y, band);
  });
  EXPECT_EQ(next, scene.Height());
  return picture;
}

// Band by band, with the scene held whole or with tiles cut from the parts of it under
// them, the picture is the one that the whole scene gives, at every supersampling and
// band height, over laps that take the sprite across every band's edge, in and out of
// the scene and behind the foreground.
TEST_F(Preview, PictureInBandsIsTheWholeOneHalvedDown) {
  const struct {
    platform::ScreenSize screen;
    int width, height, factor;
    bool whole;
    int every;  // pass that is looked at
  } cases[] = {
      {{1024, 768}, 153, 113, 4, true, 3},
      {{1024, 768}, 301, 201, 2, true, 3},
      {{1024, 768}, 700, 500, 1, true, 3},
      {{1024, 768}, 1500, 1000, 1, true, 12},  // 4.5 MB: in bands, but whole
      {{4000, 3000}, 800, 600, 4, false, 12},  // 23 MB
      {{4000, 3000}, 1700, 1100, 2, false, 12},  // 22.4 MB
      {{1024, 768}, 2500, 2500, 1, false, 12},   // 18.8 MB
  };
  for (const auto& c : cases) {
    LoadSceneOn(c.screen);
    PreviewScene scene(c.width, c.height);
    ASSERT_EQ(scene.Supersampling(), c.factor);
    ASSERT_EQ(scene.HoldsWholeScene(), c.whole);
    for (int pass = 1; pass <= 60; ++pass) {
      scene.StepSpriteTwice();
      if (pass % c.every != 0) continue;
      const Bitmap cut_tile = *SpriteTile;
      const Bitmap whole = WholePicture(scene, WholeSceneTile(scene));
      *SpriteTile = cut_tile;
      for (const int band_rows : {1, 3, 7, 50, c.height}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", pass " +
                     std::to_string(pass) + ", bands of " + std::to_string(band_rows));
        ASSERT_TRUE(test::SamePixels(BandedPicture(scene, band_rows), whole));
      }
    }
  }
}

// The tile from the parts of the scene that the cutter gives is the tile of the whole
// scene, wherever the sprite is.
TEST_F(Preview, TileFromTheCutPartsIsTheTileOfTheWholeScene) {
  LoadSceneOn({1024, 768});
  PreviewScene scene(153, 113);
  CutFrom(scene);
  const int width = ScreenWidth, height = ScreenHeight, mask_width = ScreenMask->Width();
  const struct {
    const char* what;
    int x, y, frame;
  } cases[] = {
      {"inside the scene", 100, 150, 5},
      {"over the mask band", MaskLeft + 40, 200, 17},
      {"across the mask's left end", MaskLeft - 60, 250, 0},
      {"across the mask's right end", MaskLeft + mask_width - 80, 100, 39},
      {"across the left edge", -60, 150, 12},
      {"across the right edge", width - 50, 150, 30},
      {"on the right edge", width, 150, 30},
      {"across the top", 200, -40, 8},
      {"across the bottom", MaskLeft + 10, height - 40, 8},
      {"above the scene", 200, -300, 8},
      {"left of the scene", -FrameWidth - 40, 200, 1},
      {"across a corner", width - 30, height - 20, 22},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SpriteX = c.x;
    SpriteY = c.y;
    FrameIndex = c.frame;
    ComposeSpriteTile();
    const Bitmap cut = *SpriteTile;
    SetSceneCutter(nullptr);
    ComposeSpriteTile();
    EXPECT_TRUE(test::SamePixels(cut, *SpriteTile));
    CutFrom(scene);
  }
}

// A band holds as many rows as kPreviewBandBytes of scene rows hold.
TEST_F(Preview, BandsHoldAtMostTheirBytesOfSceneRows) {
  const struct {
    platform::ScreenSize screen;
    int width, height, factor, band_rows;
  } cases[] = {
      {{1024, 768}, 153, 113, 4, 113},        // 0.8 MB: one band
      {{1024, 768}, 1201, 901, 1, 901},       // 3.2 MB: one band
      {{1024, 768}, 1921, 1081, 1, 727},      // 4 MiB / (3 x 1921)
      {{4000, 3000}, 801, 601, 4, 109},       // 4 MiB / (3 x 3204 x 4)
      {{1024, 768}, 16001, 12001, 1, 87},     // 4 MiB / (3 x 16001)
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    LoadSceneOn(c.screen);
    PreviewScene scene(c.width, c.height);
    EXPECT_EQ(scene.Supersampling(), c.factor);
    EXPECT_EQ(scene.BandRows(), c.band_rows);
  }
}

}  // namespace
}  // namespace zendrel
