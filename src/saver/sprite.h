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

// Where StepSprite(true) puts the composed tile: its top-left corner in scene
// coordinates, and the part of it, in tile coordinates, that differs from what the
// screen already shows. Only that part is composed: the rest of the tile is background
// that no frame covers, which the screen shows there already, so a sink draws that part
// and leaves the same screen as the whole tile would. The saver window installs itself
// here.
using TileSink = std::function<void(const Bitmap& tile, int x, int y, const Rect& changed)>;

// Where the screen takes 32-bit pixels as they are, the changed part is composed
// straight into pixels it lends rather than into SpriteTile, which would be written and
// read back only to be converted. The lender is asked for the part at (x, y), in scene
// coordinates, and shows it once composed; where it lends none, the sink draws the tile.
struct PixelLender {
  std::function<platform::LentPixels(int x, int y, int width, int height)> lend;
  std::function<void()> show;
};
// The lender of a window, which lends what the platform lends for it.
PixelLender WindowLender(platform::WindowHandle window);

void SetTileSink(TileSink sink, PixelLender lender = {});

void StartSprite();

// Moves the sprite one step. Without draw (or without a sink) it composes the whole of
// SpriteTile; with draw, the changed part, into the lender's pixels or else into
// SpriteTile for the sink.
void StepSprite(bool draw);

// Composes the whole of SpriteTile where the sprite is now, as a step without draw does.
void ComposeSpriteTile();

}  // namespace zendrel
