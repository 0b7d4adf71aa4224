#pragma once

#include <functional>

#include "platform/platform.h"
#include "ui/bitmap.h"

namespace zendrel {

extern int SpriteX;  // scene x of the frame's left edge
extern int SpriteY;  // scene y of the frame's top edge
extern int SpeedX;
extern int DriftY;
extern int FrameIndex;
extern int FrameStep;  // each step moves FrameIndex by -FrameStep

// The tile's margin around the frame on every side.
constexpr int kTileMargin = 25;

// Where StepSprite(true) puts the composed tile, with its top-left corner at (x, y) in
// scene coordinates: the animation installs the way to its window here.
using TileSink = std::function<void(const Bitmap& tile, int x, int y)>;

// Where the screen takes 32-bit pixels as they are, the tile is composed straight into
// pixels it lends rather than into SpriteTile, which would be written and converted only
// to be sent. The lender is asked for the part of the tile that lies in the scene, at
// (x, y) in scene coordinates, and shows it once composed; where it lends none, the
// sink draws SpriteTile.
struct PixelLender {
  std::function<platform::LentPixels(int x, int y, int width, int height)> lend;
  std::function<void()> show;
};
// The lender of a window, which lends what the platform lends for it.
PixelLender WindowLender(platform::WindowHandle window);

void SetTileSink(TileSink sink, PixelLender lender = {});

// The pixels of the scene that a plain tile is composed from: ScreenBackground and
// ScreenMask whole, or the parts of them that a tile covers. The background part's
// pixel (0, 0) is scene pixel (left, top); the mask part holds the same rows, its
// column 0 is the mask's column mask_column, of a mask mask_width wide in all.
struct ScenePart {
  const Bitmap* background;
  int left, top;
  const Bitmap* mask;
  int mask_column, mask_width;
};
// A host that holds no whole scene cuts the part for each tile itself: it is given the
// tile's rectangle in scene coordinates. Without one, tiles read the whole scene.
using SceneCutter = std::function<ScenePart(const Rect& tile)>;
void SetSceneCutter(SceneCutter cutter);

void StartSprite();

// Moves the sprite one step and composes its tile; with draw, also puts it on the window,
// through lent pixels where there are some (SpriteTile is then not composed), else
// through the sink.
void StepSprite(bool draw);

// The tile where the sprite is now, into SpriteTile: the background under it copied in,
// the current frame copied out of the strip and blended on, the foreground put back;
// from the whole scene, or from the part that the host's cutter gives.
void ComposeSpriteTile();

}  // namespace zendrel
