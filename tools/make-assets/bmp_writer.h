#pragma once

#include "raster.h"

#include <cstdint>
#include <vector>

// All three produce bottom-up bitmaps with a 14-byte file header and a
// 40-byte BITMAPINFOHEADER.
std::vector<std::uint8_t> encode_bmp_rle8(const IndexedImage& image);
std::vector<std::uint8_t> encode_bmp_mono(const MonoImage& image);
std::vector<std::uint8_t> encode_bmp_rgb24(const RgbImage& image);
