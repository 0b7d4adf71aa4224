#pragma once

#include <vector>

#include "ui/bitmap.h"

namespace zendrel::bench {

// Where the sprite was at one step: the tile's top-left corner, the frame, and the part
// of the tile that the step puts on screen.
struct Place {
  int x, y, frame;
  Rect changed;
};

// The places of that many steps from StartSprite on, over the scene as it is.
std::vector<Place> RecordPath(int steps);

// What a step cannot avoid moving at a place, as plain copies: a part of the tile (in
// tile coordinates) out of the background, and the frame out of the strip. A step
// without draw composes the whole tile; a tick, only the part it puts.
void CopyStepBytes(const Place& at, const Rect& part);
// The frame's copy alone, for a step that composes into pixels of its own.
void CopyFrameBytes(const Place& at);

}  // namespace zendrel::bench
