/*
 * Checks how the scene's bitmaps and the numbers that go with them come out at a range of screen
 * sizes. The fixtures build the scene at a given size, and the tests then read the global bitmaps
 * and positions it leaves behind. At 1024 x 768 the results are compared with the decoded assets
 * themselves; at other sizes the tests check dimensions, mask position and mask colours.
 */
#include <ostream>

#include <gtest/gtest.h>

#include "fixtures.h"
#include "scene/assets.h"
#include "scene/bmp_decoder.h"
#include "scene/jpeg_picture.h"
#include "scene/scene.h"

namespace zendrel {
namespace {

using test::SceneTest;

// Left and width are both rounded, so they can drift apart: at 640, rounding 337.5 and 302.5 both
// up would give 338 + 303 = 641, one column past the edge.
TEST(MaskPlacement, EndsAtTheRightEdgeForEveryWidth) {
  for (int width = 1; width <= 8192; ++width) {
    const MaskPlacement mask = MaskPlacementFor(width);
    ASSERT_EQ(mask.left + mask.width, width) << width;
  }
}

// The expected mask numbers are 540/1024 and 484/1024 of the width, halves going to the even
// neighbour: 384 gives 202.5 and 181.5, so 202 and 182.
struct Size {
  int width, height, mask_left, mask_width;
  friend std::ostream& operator<<(std::ostream& out, const Size& s) {
    return out << s.width << "x" << s.height;
  }
};

class SceneSizes : public SceneTest, public ::testing::WithParamInterface<Size> {};

TEST_P(SceneSizes, NumbersAndObjectsFitTheScreen) {
  const Size s = GetParam();
  SetUpSceneAt(s.width, s.height);
  EXPECT_EQ(ScreenWidth, s.width);
  EXPECT_EQ(ScreenHeight, s.height);
  EXPECT_EQ(MaskLeft, s.mask_left);
  EXPECT_EQ(ScreenMask->Width(), s.mask_width);
  EXPECT_EQ(ScreenMask->Height(), s.height);
  EXPECT_EQ(ScreenBackground->Width(), s.width);
  EXPECT_EQ(ScreenBackground->Height(), s.height);
  EXPECT_EQ(ScreenMask->Format(), PixelFormat::pf24bit);
  for (int y = 0; y < ScreenMask->Height(); ++y) {
    const std::uint8_t* row = ScreenMask->ScanLine(y);
    // Steps by whole pixels of three bytes. A grey or coloured pixel would mean that scaling had
    // blended the mask's edge.
    for (int i = 0; i < 3 * ScreenMask->Width(); i += 3) {
      const bool black = row[i] == 0 && row[i + 1] == 0 && row[i + 2] == 0;
      const bool white = row[i] == 255 && row[i + 1] == 255 && row[i + 2] == 255;
      ASSERT_TRUE(black || white) << "mask pixel " << i / 3 << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, SceneSizes,
                         ::testing::Values(Size{640, 480, 338, 302}, Size{800, 600, 422, 378},
                                           Size{1024, 768, 540, 484}, Size{1152, 864, 608, 544},
                                           Size{1280, 1024, 675, 605}, Size{1920, 1080, 1012, 908},
                                           Size{612, 452, 323, 289}, Size{384, 288, 202, 182}),
                         [](const ::testing::TestParamInfo<Size>& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

class Scene1024 : public SceneTest {
 protected:
  void SetUp() override { SetUpSceneAt(1024, 768); }
};

TEST_F(Scene1024, BackgroundIsThePicturePixelForPixelAndTheMaskIsTheAsset) {
  EXPECT_TRUE(test::SamePixels(*ScreenBackground, DecodeJpeg(BackgroundData, BackgroundDataSize)));
  Bitmap mask = DecodeBmp(MaskData, MaskDataSize);
  // Brought to the screen mask's 24 bits so that the two can be compared.
  mask.SetPixelFormat(PixelFormat::pf24bit);
  EXPECT_TRUE(test::SamePixels(*ScreenMask, mask));
  EXPECT_EQ(MaskBitmap->Format(), PixelFormat::pf1bit);
  EXPECT_EQ(MaskBitmap->Width(), 484);
  EXPECT_EQ(MaskBitmap->Height(), 768);
}

TEST_F(Scene1024, SpriteBitmapsHaveTheFrameGeometryAndStartWhite) {
  EXPECT_EQ(FrameWidth, 141);
  EXPECT_EQ(FrameHeight, 143);
  EXPECT_EQ(SpriteStrip->Format(), PixelFormat::pf24bit);
  EXPECT_EQ(SpriteStrip->Pixel(0, 0), (Rgb{254, 254, 254}));
  EXPECT_TRUE(test::SamePixels(*FrameBitmap, test::Filled(141, 143, Rgb{255, 255, 255})));
  // The tile is the 141 x 143 frame with 25 pixels more on each side.
  EXPECT_TRUE(test::SamePixels(*SpriteTile, test::Filled(191, 193, Rgb{255, 255, 255})));
}

TEST_F(Scene1024, FitSceneToScreenRebuildsLikeSetUp) {
  // Copies, because the fits below rebuild the global bitmaps. Going through 612 x 452 first keeps
  // untouched bitmaps from passing as rebuilt ones.
  const Bitmap background = *ScreenBackground;
  const Bitmap mask = *ScreenMask;
  ScreenWidth = 612;
  ScreenHeight = 452;
  FitSceneToScreen();
  EXPECT_EQ(MaskLeft, 323);
  ScreenWidth = 1024;
  ScreenHeight = 768;
  FitSceneToScreen();
  EXPECT_EQ(MaskLeft, 540);
  EXPECT_TRUE(test::SamePixels(*ScreenBackground, background));
  EXPECT_TRUE(test::SamePixels(*ScreenMask, mask));
}

}  // namespace
}  // namespace zendrel
