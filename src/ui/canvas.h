#pragma once

#include "ui/bitmap.h"

namespace zendrel {

// The drawing operations that the system uses on bitmaps. Targets are 24-bit.

// Copies source with its top-left corner at (x, y), clipped to target.
void Draw(Bitmap& target, int x, int y, const Bitmap& source);

// Scales the whole source into dest by nearest neighbour: rows and columns are dropped
// or repeated, never averaged.
void StretchDraw(Bitmap& target, const Rect& dest, const Bitmap& source);

// Copies src of source into dest of target. Where a dimension grows, source pixels are
// repeated; where it shrinks, a target pixel is the bitwise AND of the run of source
// pixels that it stands for, so black wins. Source pixels outside source read as white.
void CopyRect(Bitmap& target, const Rect& dest, const Bitmap& source, const Rect& src);

}  // namespace zendrel
