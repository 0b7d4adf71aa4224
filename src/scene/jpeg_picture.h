#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "ui/bitmap.h"

namespace zendrel {

// A JPEG picture that keeps its own copy of the compressed bytes, knows its size from
// the header, and decodes its pixels once, on first use.
class JpegPicture {
 public:
  // Copies the bytes and reads the header; throws EInvalidGraphic if it is not a JPEG.
  void LoadFromBytes(const std::uint8_t* data, std::size_t size);

  int Width() const { return width_; }
  int Height() const { return height_; }

  // The decoded 24-bit image; decoded on the first call and kept.
  const Bitmap& Image();

 private:
  std::vector<std::uint8_t> bytes_;
  int width_ = 0;
  int height_ = 0;
  std::optional<Bitmap> image_;
};

// libjpeg with its default decompression parameters: full scale, 8-bit colour, the
// accurate integer inverse DCT and smooth chroma upsampling.
Bitmap DecodeJpeg(const std::uint8_t* data, std::size_t size);

}  // namespace zendrel
