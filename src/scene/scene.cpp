#include "scene/scene.h"

#include <cmath>

#include "platform/platform.h"
#include "scene/assets.h"
#include "scene/bmp_decoder.h"
#include "ui/canvas.h"

namespace zendrel {

std::unique_ptr<JpegPicture> BackgroundPicture;
std::unique_ptr<Bitmap> SpriteStrip;
std::unique_ptr<Bitmap> FrameBitmap;
std::unique_ptr<Bitmap> SpriteTile;
std::unique_ptr<Bitmap> ScreenBackground;
std::unique_ptr<Bitmap> MaskBitmap;
std::unique_ptr<Bitmap> ScreenMask;

int ScreenWidth = 0;
int ScreenHeight = 0;
int FrameWidth = 0;
int FrameHeight = 0;
int MaskLeft = 0;

namespace {

// Nearest integer, halves to the even one (the default floating-point rounding).
int RoundHalfEven(double value) { return static_cast<int>(std::nearbyint(value)); }

std::unique_ptr<Bitmap> NewTrueColorBitmap(int width, int height) {
  auto bitmap = std::make_unique<Bitmap>();
  bitmap->SetWidth(width);
  bitmap->SetHeight(height);
  return bitmap;
}

}  // namespace

MaskPlacement MaskPlacementFor(int screen_width) {
  // Exact in a double for every int width, so only the rounding decides.
  const double scale_x = screen_width * (1.0 / kPictureWidth);
  return MaskPlacement{RoundHalfEven(scale_x * kMaskPictureLeft),
                       RoundHalfEven(scale_x * kMaskWidth)};
}

// The whole drawn into a target that holds only the part: the drawing clips to the
// target, and every pixel of it is mapped from the whole's rectangle.
void DrawBackgroundPart(Bitmap& target, int left, int top) {
  StretchDraw(target, Rect{-left, -top, ScreenWidth - left, ScreenHeight - top},
              BackgroundPicture->Image());
}

void DrawMaskPart(Bitmap& target, int column, int top) {
  const int width = MaskPlacementFor(ScreenWidth).width;
  CopyRect(target, Rect{-column, -top, width - column, ScreenHeight - top}, *MaskBitmap,
           Rect{0, 0, kMaskWidth, kMaskHeight});
}

// Both bitmaps are drawn over whole, so their old pixels and the white of a resize would
// only be overwritten.
void FitSceneToScreen() {
  ScreenBackground->SetSizeForOverwrite(ScreenWidth, ScreenHeight);
  DrawBackgroundPart(*ScreenBackground, 0, 0);

  const MaskPlacement mask = MaskPlacementFor(ScreenWidth);
  MaskLeft = mask.left;
  ScreenMask->SetSizeForOverwrite(mask.width, ScreenHeight);
  DrawMaskPart(*ScreenMask, 0, 0);
}

void SetUpScene() {
  LoadScene();
  const platform::ScreenSize screen = platform::GetScreenSize();
  ScreenWidth = screen.width;
  ScreenHeight = screen.height;
  FitSceneToScreen();
}

void LoadScene() {
  BackgroundPicture = std::make_unique<JpegPicture>();
  BackgroundPicture->LoadFromBytes(BackgroundData, BackgroundDataSize);

  SpriteStrip = std::make_unique<Bitmap>(DecodeBmp(SpriteStripData, SpriteStripDataSize));
  SpriteStrip->SetPixelFormat(PixelFormat::pf24bit);
  FrameWidth = SpriteStrip->Width() / kFrameCount;
  FrameHeight = SpriteStrip->Height();
  FrameBitmap = NewTrueColorBitmap(FrameWidth, FrameHeight);
  SpriteTile = NewTrueColorBitmap(FrameWidth + 50, FrameHeight + 50);

  ScreenBackground = std::make_unique<Bitmap>();
  ScreenMask = std::make_unique<Bitmap>();
  MaskBitmap = std::make_unique<Bitmap>(DecodeBmp(MaskData, MaskDataSize));
}

void FreeScene() {
  BackgroundPicture.reset();
  SpriteStrip.reset();
  ScreenBackground.reset();
  ScreenMask.reset();
  MaskBitmap.reset();
  SpriteTile.reset();
  FrameBitmap.reset();
}

}  // namespace zendrel
