#pragma once

#include <cstddef>
#include <cstdint>

#include "ui/bitmap.h"

namespace zendrel {

// Decodes a BMP file: 1-bit and 8-bit with a colour table (8-bit also RLE8), 24-bit;
// bottom-up or top-down. Indexed pictures keep their format and colour table.
// Throws EInvalidGraphic for anything truncated or malformed.
Bitmap DecodeBmp(const std::uint8_t* data, std::size_t size);

}  // namespace zendrel
