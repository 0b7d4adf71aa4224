#pragma once

#include "raster.h"

#include <cstdint>
#include <vector>

// A Windows .ico file holding the square images in the given order, each as an opaque
// 32-bit image (BITMAPINFOHEADER of twice the height, bottom-up BGRA rows, then an
// all-clear AND mask).
std::vector<std::uint8_t> encode_ico(const std::vector<RgbImage>& images);
