#pragma once

#include <string>

#include "ui/bitmap.h"

namespace zendrel::render {

// Writes a 24-bit bitmap as an RGB PNG, through a temporary file renamed into place.
// Throws zendrel::Exception with the reason on failure.
void WritePng(const Bitmap& image, const std::string& path);

}  // namespace zendrel::render
