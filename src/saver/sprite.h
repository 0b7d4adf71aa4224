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

void StartSprite();

// Moves the sprite one step and composes its tile; with draw, also puts it on the window,
// through lent pixels where there are some (SpriteTile is then not composed), else
// through the sink.
void StepSprite(bool draw);

// The tile where the sprite is now, into SpriteTile: the background under it copied in,
// the current frame copied out of the strip and blended on, the foreground put back.
void ComposeSpriteTile();

}  // namespace zendrel
