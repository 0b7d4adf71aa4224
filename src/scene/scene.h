#pragma once

#include <memory>

#include "scene/jpeg_picture.h"
#include "ui/bitmap.h"

namespace zendrel {

// The scene, built once from the assets by SetUpScene and freed by FreeScene.
extern std::unique_ptr<JpegPicture> BackgroundPicture;
extern std::unique_ptr<Bitmap> SpriteStrip;
extern std::unique_ptr<Bitmap> FrameBitmap;
extern std::unique_ptr<Bitmap> SpriteTile;
extern std::unique_ptr<Bitmap> ScreenBackground;
extern std::unique_ptr<Bitmap> MaskBitmap;
extern std::unique_ptr<Bitmap> ScreenMask;

extern int ScreenWidth;
extern int ScreenHeight;
extern int FrameWidth;
extern int FrameHeight;
// Scene column of ScreenMask's column 0.
extern int MaskLeft;

constexpr int kFrameCount = 40;
// Picture columns and size that the mask lines up with.
constexpr int kPictureWidth = 1024;
constexpr int kMaskPictureLeft = 540;
constexpr int kMaskWidth = 484;
constexpr int kMaskHeight = 768;

// Decodes the assets and builds every scene object at the screen's size.
void SetUpScene();

// Where ScreenMask lies for a scene width: its left column and its width. Both are
// rounded half to even, which makes them add up to the width.
struct MaskPlacement {
  int left;
  int width;
};
MaskPlacement MaskPlacementFor(int screen_width);

// Refits ScreenBackground and ScreenMask to ScreenWidth x ScreenHeight, and MaskLeft
// with them, from the already decoded picture and mask.
void FitSceneToScreen();

// Frees the scene objects in their owner's order.
void FreeScene();

}  // namespace zendrel
