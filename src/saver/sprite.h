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

// Where StepSprite(true) puts the composed tile, with its top-left corner at (x, y) in
// scene coordinates: the animation installs the way to its window here.
using TileSink = std::function<void(const Bitmap& tile, int x, int y)>;
void SetTileSink(TileSink sink);

void StartSprite();

// Moves the sprite one step and composes SpriteTile; with draw, also puts it on the
// window through the sink.
void StepSprite(bool draw);

}  // namespace zendrel
