#include "ui/bitmap.h"

#include <algorithm>
#include <cstring>

#include "ui/exception.h"

namespace zendrel {

Bitmap::Pixels Bitmap::AllocatePixels(std::size_t bytes) {
  Pixels pixels(new std::uint8_t[bytes + kBitmapReadSlack]);
  // Defined, so that what a block reads there is never uninitialised memory.
  std::memset(pixels.get() + bytes, 0, kBitmapReadSlack);
  return pixels;
}

Bitmap::Bitmap(int width, int height, PixelFormat format) : format_(format) {
  if (format != PixelFormat::pf24bit) {
    // The usual default colour tables: index 0 black, the last index white.
    palette_[0] = Rgb{0, 0, 0};
    palette_[format == PixelFormat::pf1bit ? 1 : 255] = Rgb{255, 255, 255};
  }
  Reshape(width, height);
}

Bitmap Bitmap::ForOverwrite(int width, int height, PixelFormat format) {
  Bitmap bitmap;
  bitmap.format_ = format;
  bitmap.Reshape(width, height, false);
  return bitmap;
}

Bitmap::Bitmap(const Bitmap& other)
    : width_(other.width_),
      height_(other.height_),
      format_(other.format_),
      stride_(other.stride_),
      data_(AllocatePixels(other.ByteCount())),
      capacity_(other.ByteCount()),
      palette_(other.palette_) {
  if (other.ByteCount() > 0) std::memcpy(data_.get(), other.data_.get(), other.ByteCount());
}

Bitmap& Bitmap::operator=(const Bitmap& other) {
  if (this != &other) *this = Bitmap(other);
  return *this;
}

int Bitmap::StrideFor(int width, PixelFormat format) {
  switch (format) {
    case PixelFormat::pf1bit:
      return (width + 7) / 8;
    case PixelFormat::pf8bit:
      return width;
    case PixelFormat::pf24bit:
      break;
  }
  return width * 3;
}

void Bitmap::RequireValidSize(int width, int height) {
  if (width < 0 || height < 0 || width > kMaxBitmapSide || height > kMaxBitmapSide) {
    throw Exception("Invalid bitmap size " + std::to_string(width) + " x " + std::to_string(height));
  }
}

void Bitmap::Reshape(int width, int height, bool whiten) {
  RequireValidSize(width, height);
  const int stride = StrideFor(width, format_);
  const std::size_t bytes = static_cast<std::size_t>(stride) * height;
  // Rows no longer than before move in place, each to a place at or before its own and
  // after every row moved before it, so that none is overwritten before it has moved.
  const bool in_place = data_ && bytes <= capacity_ && stride <= stride_;
  Pixels fresh = in_place ? nullptr : AllocatePixels(bytes);
  std::uint8_t* data = in_place ? data_.get() : fresh.get();
  const int keep_rows = std::min(height, height_);
  const int keep_bytes = std::min(stride, stride_);
  // White is 255 in every 24-bit byte, and all index bits set, which is the white entry
  // of the default colour tables.
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = data + static_cast<std::size_t>(y) * stride;
    const int kept = y < keep_rows ? keep_bytes : 0;
    if (kept > 0 && row != ScanLine(y)) std::memmove(row, ScanLine(y), kept);
    if (whiten) std::memset(row + kept, 0xFF, stride - kept);
  }
  if (format_ == PixelFormat::pf1bit && width < width_ && width % 8 != 0) {
    // Bits past the new width inside the last kept byte would reappear on a later grow.
    const std::uint8_t keep_mask = static_cast<std::uint8_t>(0xFF00 >> (width % 8));
    for (int y = 0; y < keep_rows; ++y) {
      std::uint8_t& last = data[static_cast<std::size_t>(y) * stride + stride - 1];
      last = static_cast<std::uint8_t>((last & keep_mask) | ~keep_mask);
    }
  }
  if (!in_place) {
    data_ = std::move(fresh);
    capacity_ = bytes;
  }
  width_ = width;
  height_ = height;
  stride_ = stride;
}

void Bitmap::SetWidth(int width) { Reshape(width, height_); }
void Bitmap::SetHeight(int height) { Reshape(width_, height); }
void Bitmap::SetSize(int width, int height) { Reshape(width, height); }

void Bitmap::SetSizeForOverwrite(int width, int height) {
  RequireValidSize(width, height);
  const int stride = StrideFor(width, format_);
  if (data_ && static_cast<std::size_t>(stride) * height <= capacity_) {
    width_ = width;
    height_ = height;
    stride_ = stride;
    return;
  }
  // Nothing is kept, so nothing is copied; the colour table stays.
  Bitmap resized = ForOverwrite(width, height, format_);
  resized.palette_ = palette_;
  *this = std::move(resized);
}

void Bitmap::ExpandRow(int y, int x, int count, std::uint8_t* out) const {
  const std::uint8_t* row = ScanLine(y);
  switch (format_) {
    case PixelFormat::pf24bit:
      std::memcpy(out, row + 3 * x, 3 * static_cast<std::size_t>(count));
      return;
    case PixelFormat::pf8bit:
      for (int i = 0; i < count; ++i, out += 3) {
        const Rgb& c = palette_[row[x + i]];
        out[0] = c.b;
        out[1] = c.g;
        out[2] = c.r;
      }
      return;
    case PixelFormat::pf1bit:
      for (int i = 0; i < count; ++i, out += 3) {
        const int bit = x + i;
        const Rgb& c = palette_[(row[bit >> 3] >> (7 - (bit & 7))) & 1];
        out[0] = c.b;
        out[1] = c.g;
        out[2] = c.r;
      }
      return;
  }
}

Rgb Bitmap::Pixel(int x, int y) const {
  std::uint8_t bgr[3];
  ExpandRow(y, x, 1, bgr);
  return Rgb{bgr[2], bgr[1], bgr[0]};
}

void Bitmap::SetPixelFormat(PixelFormat format) {
  if (format == format_) return;
  if (format != PixelFormat::pf24bit) {
    throw Exception("Conversion to an indexed pixel format is not supported");
  }
  Bitmap converted = ForOverwrite(width_, height_);
  for (int y = 0; y < height_; ++y) ExpandRow(y, 0, width_, converted.ScanLine(y));
  *this = std::move(converted);
}

}  // namespace zendrel
