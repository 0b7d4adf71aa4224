#pragma once

#include "raster.h"

#include <cstdint>
#include <vector>

// Baseline JFIF 1.01 with libjpeg's standard tables and 4:2:0 sampling.
// Throws std::runtime_error if libjpeg reports an error.
std::vector<std::uint8_t> encode_jpeg(const RgbImage& image, int quality, int density_dpi);
