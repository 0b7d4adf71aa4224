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

// The part of SetUpScene that does not depend on a size: decodes the assets and creates
// every scene object, ScreenBackground and ScreenMask still empty, for a host that fits
// the scene itself.
void LoadScene();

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

// A part of ScreenBackground as FitSceneToScreen makes it, from scene pixel (left, top),
// into the whole of target, without the whole: each pixel comes out as it would there.
// Pixels outside the scene are left as they are.
void DrawBackgroundPart(Bitmap& target, int left, int top);
// The same for ScreenMask, from its column `column` and row `top`, for the ScreenWidth
// and ScreenHeight of now.
void DrawMaskPart(Bitmap& target, int column, int top);

// Frees the scene objects in their owner's order.
void FreeScene();

}  // namespace zendrel
