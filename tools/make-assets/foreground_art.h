#pragma once

#include "raster.h"

// Paints the rocky outcrop and its pine over the right part of the picture
// and returns the occlusion mask for picture columns first_column.. onwards:
// a mask bit is set where the object covers at least half of the pixel.
MonoImage paint_foreground(RgbImage& picture, int first_column);
