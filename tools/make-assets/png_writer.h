#pragma once

#include "raster.h"

#include <cstdint>
#include <vector>

// An opaque 8-bit RGB PNG of the image, as cairo writes it.
// Throws std::runtime_error if cairo reports an error.
std::vector<std::uint8_t> encode_png(const RgbImage& image);
