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
// screen already shows. Only that part is composed: the rest of the tile is background
// that no frame covers, which the screen shows there already, so a sink draws that part
// and leaves the same screen as the whole tile would. The saver window installs itself
// here.
using TileSink = std::function<void(const Bitmap& tile, int x, int y, const Rect& changed)>;
void SetTileSink(TileSink sink);

void StartSprite();

// Moves the sprite one step. Without draw (or without a sink) it composes the whole of
// SpriteTile; with draw, the changed part, which it hands to the sink.
void StepSprite(bool draw);

// Composes the whole of SpriteTile where the sprite is now, as a step without draw does.
void ComposeSpriteTile();

}  // namespace zendrel
