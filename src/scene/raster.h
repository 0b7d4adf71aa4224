#pragma once

#include <cstdint>
#include <string>

#include "ui/bitmap.h"

namespace zendrel {

// 2 x 2 box average in place, rounding up; leaves width div 2 x height div 2.
void HalveBitmap(Bitmap& bitmap);

// Blends sprite into target with its top-left pixel at (x, y): a pure-grey sprite pixel
// multiplies the target pixel by its value / 255, any other colour covers it.
void BlendSprite(Bitmap& sprite, int x, int y, Bitmap& target);

// The same blend at any position; sprite pixels outside target are skipped.
void BlendSpriteClipped(Bitmap& sprite, int x, int y, Bitmap& target);

// Fills the whole of bitmap from source's rectangle at (x, y) of bitmap's size.
void CopyFromCanvas(Bitmap& bitmap, int x, int y, const Bitmap& source);

std::string UnderscoresToSpaces(const std::string& text);

// The temp folder, ending in a path separator, or empty when the system has none.
std::string GetTempDir();

}  // namespace zendrel
