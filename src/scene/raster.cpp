#include "scene/raster.h"

#include <algorithm>
#include <cstdint>

#include "platform/platform.h"
#include "scene/row_kernels.h"
#include "ui/canvas.h"

namespace zendrel {

namespace {

void MakeTrueColor(Bitmap& sprite, Bitmap& target) {
  sprite.SetPixelFormat(PixelFormat::pf24bit);
  target.SetPixelFormat(PixelFormat::pf24bit);
}

}  // namespace

void HalveBitmap(Bitmap& bitmap) {
  bitmap.SetPixelFormat(PixelFormat::pf24bit);
  const int half_width = bitmap.Width() / 2;
  const int half_height = bitmap.Height() / 2;
  for (int y = 0; y < half_height; ++y) {
    std::uint8_t* d = bitmap.ScanLine(y);
    const std::uint8_t* s0 = bitmap.ScanLine(2 * y);
    const std::uint8_t* s1 = bitmap.ScanLine(2 * y + 1);
    // In row 0, which is read and written at once, byte k is written only after bytes
    // 2k and 2k + 3 of the same row were read.
    for (int i = 0; i < 3 * half_width; ++i) {
      const int k = i + 3 * (i / 3);  // byte of the same channel in pixel 2x
      d[i] = static_cast<std::uint8_t>((s0[k] + s0[k + 3] + s1[k] + s1[k + 3] + 3) / 4);
    }
  }
  bitmap.SetWidth(half_width);
  bitmap.SetHeight(half_height);
}

void BlendSprite(Bitmap& sprite, int x, int y, Bitmap& target) {
  if (x < 0 || y < 0 || x + sprite.Width() > target.Width() ||
      y + sprite.Height() > target.Height()) {
    BlendSpriteClipped(sprite, x, y, target);
    return;
  }
  MakeTrueColor(sprite, target);
  for (int i = 0; i < sprite.Height(); ++i) {
    BlendRow(sprite.ScanLine(i), target.ScanLine(y + i) + 3 * x, sprite.Width());
  }
}

void BlendSpriteClipped(Bitmap& sprite, int x, int y, Bitmap& target) {
  MakeTrueColor(sprite, target);
  // Columns and rows of the sprite that lie in the target.
  const int first = std::max(0, -x);
  const int last = std::min(sprite.Width(), target.Width() - x);
  const int top = std::max(0, -y);
  const int bottom = std::min(sprite.Height(), target.Height() - y);
  if (first >= last) return;
  for (int i = top; i < bottom; ++i) {
    BlendRow(sprite.ScanLine(i) + 3 * first, target.ScanLine(y + i) + 3 * (x + first),
             last - first);
  }
}

void CopyFromCanvas(Bitmap& bitmap, int x, int y, const Bitmap& source) {
  CopyRect(bitmap, Rect{0, 0, bitmap.Width(), bitmap.Height()}, source,
           Rect{x, y, x + bitmap.Width(), y + bitmap.Height()});
}

std::string UnderscoresToSpaces(const std::string& text) {
  std::string result = text;
  for (char& c : result) {
    if (c == '_') c = ' ';
  }
  return result;
}

std::string GetTempDir() { return platform::TempPath(); }

}  // namespace zendrel
