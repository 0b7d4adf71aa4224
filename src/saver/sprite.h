#pragma once

#include <functional>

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
// screen already shows. The rest of the tile is background that no frame covers, which
// the screen shows there already, so a sink may draw only that part and leave the same
// screen as with the whole tile. The saver window installs itself here.
using TileSink = std::function<void(const Bitmap& tile, int x, int y, const Rect& changed)>;
void SetTileSink(TileSink sink);

void StartSprite();

// Moves the sprite one step and composes SpriteTile; with draw, hands it to the sink.
void StepSprite(bool draw);

}  // namespace zendrel
