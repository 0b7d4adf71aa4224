#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace zendrel {

// No side of a bitmap may be longer.
constexpr int kMaxBitmapSide = 1 << 16;
// Decoders refuse pictures larger than this, so a forged header cannot ask for gigabytes.
constexpr long long kMaxPicturePixels = 1LL << 24;

enum class PixelFormat { pf1bit, pf8bit, pf24bit };

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Empty() const { return left >= right || top >= bottom; }
};

// The part that two rectangles share; empty when none.
inline Rect Overlap(const Rect& a, const Rect& b) {
  return Rect{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
              a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
}
// The smallest rectangle around both, of which an empty one adds nothing.
inline Rect Around(const Rect& a, const Rect& b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  return Rect{a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
              a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom};
}

// Bytes past the last pixel of every bitmap that may be read, not written: row kernels
// work a row in whole vector blocks, of which the last may read past the row, and past
// the last row into these.
constexpr std::size_t kBitmapReadSlack = 32;

// A bitmap with rows from the top. 24-bit rows hold blue, green, red bytes per pixel;
// indexed rows hold palette indices (1-bit: most significant bit first).
class Bitmap {
 public:
  using Palette = std::array<Rgb, 256>;

  Bitmap() = default;
  Bitmap(int width, int height, PixelFormat format = PixelFormat::pf24bit);
  Bitmap(const Bitmap& other);
  Bitmap& operator=(const Bitmap& other);
  Bitmap(Bitmap&&) noexcept = default;
  Bitmap& operator=(Bitmap&&) noexcept = default;

  // A bitmap whose pixels are undefined until written: for code that writes every one,
  // such as decoders, so that they are not whitened first for nothing.
  static Bitmap ForOverwrite(int width, int height, PixelFormat format = PixelFormat::pf24bit);

  int Width() const { return width_; }
  int Height() const { return height_; }
  PixelFormat Format() const { return format_; }
  int Stride() const { return stride_; }

  // Converts in place; every indexed pixel becomes its palette colour exactly.
  void SetPixelFormat(PixelFormat format);

  // Resizing keeps the top-left part; new area is white. A bitmap that becomes no wider
  // and fits in the pixels it has keeps them: one resized over and over, as a halving
  // does, asks for no new memory.
  void SetWidth(int width);
  void SetHeight(int height);
  void SetSize(int width, int height);
  // Resizes without keeping or whitening anything, for a caller that writes every pixel;
  // within the pixels it has, it keeps them.
  void SetSizeForOverwrite(int width, int height);

  std::uint8_t* ScanLine(int y) { return data_.get() + static_cast<std::size_t>(y) * stride_; }
  const std::uint8_t* ScanLine(int y) const {
    return data_.get() + static_cast<std::size_t>(y) * stride_;
  }

  Palette& Colors() { return palette_; }
  const Palette& Colors() const { return palette_; }

  // Colour of one pixel in any format; for tests and slow paths only.
  Rgb Pixel(int x, int y) const;

  // Writes pixels [x, x + count) of row y as 24-bit BGR into out, whatever the format.
  void ExpandRow(int y, int x, int count, std::uint8_t* out) const;

 private:
  using Pixels = std::unique_ptr<std::uint8_t[]>;
  static Pixels AllocatePixels(std::size_t bytes);
  static int StrideFor(int width, PixelFormat format);
  static void RequireValidSize(int width, int height);
  std::size_t ByteCount() const { return static_cast<std::size_t>(stride_) * height_; }
  // New area is white when whiten.
  void Reshape(int width, int height, bool whiten = true);

  int width_ = 0;
  int height_ = 0;
  PixelFormat format_ = PixelFormat::pf24bit;
  int stride_ = 0;
  Pixels data_;
  std::size_t capacity_ = 0;  // bytes of data_, the slack aside
  Palette palette_{};
};

}  // namespace zendrel
