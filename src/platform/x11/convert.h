#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace zendrel::x11 {

// Writes the rows' rectangle of width by height pixels from (source_x, source_y) into
// the top-left corner of the image, in the pixel format that the image has for the
// visual. Visuals without a fixed pixel layout take colours from the colormap.
void ConvertRows(const platform::PixelRows& rows, int source_x, int source_y, int width, int height,
                 Visual* visual, Colormap colormap, XImage& image);

// Whether the image's pixels are 32-bit blue, green, red and a fourth byte in memory
// order, which 24-bit rows widen to without a conversion; and that byte, opaque where the
// depth has alpha.
bool TakesWidenedRows(Visual* visual, const XImage& image, std::uint8_t& fourth);

// The same, with or without the processor's vector shuffle (SSSE3) where it has one,
// which ConvertRows takes: for tests, which hold the two to the same pixels.
void ConvertRowsWith(bool vectors, const platform::PixelRows& rows, int source_x, int source_y,
                     int width, int height, Visual* visual, Colormap colormap, XImage& image);

// The pixel that stands for the colour in a colormap that has no fixed pixel layout:
// allocated when a cell is free, else the nearest there is.
unsigned long ColormapPixel(Visual* visual, Colormap colormap, std::uint8_t red, std::uint8_t green,
                            std::uint8_t blue);

}  // namespace zendrel::x11
