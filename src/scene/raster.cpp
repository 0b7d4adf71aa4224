#include "scene/raster.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "platform/platform.h"
#include "ui/canvas.h"

namespace zendrel {

namespace {

void MakeTrueColor(Bitmap& sprite, Bitmap& target) {
  sprite.SetPixelFormat(PixelFormat::pf24bit);
  target.SetPixelFormat(PixelFormat::pf24bit);
}

// A pure-grey sprite pixel multiplies the target pixel by its value / 255 (rounding
// down); any other colour covers it.
void BlendPixel(const std::uint8_t* s, std::uint8_t* t) {
  const std::uint8_t b = s[0], g = s[1], r = s[2];
  if (g == r && g == b) {
    for (int c = 0; c < 3; ++c) t[c] = static_cast<std::uint8_t>(t[c] * g / 255);
  } else {
    t[0] = b;
    t[1] = g;
    t[2] = r;
  }
}

#if defined(__SSE2__)
bool HasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}

// Four pixels at a time, each widened to a 32-bit lane: a lane is grey when its blue
// equals its green and its green its red, and its channels then multiply those under
// it, p div 255 being (p * 0x8081) >> 23 for every 16-bit p. Returns how many pixels it
// did; a block reads sixteen bytes for its twelve, so it stops while they lie in the
// row. It writes just its twelve: a wider store that the next block's load overlapped
// would stall that load.
__attribute__((target("ssse3"))) int BlendRowSsse3(const std::uint8_t* s, std::uint8_t* t,
                                                   int count) {
  const __m128i to_lanes = _mm_setr_epi8(0, 1, 2, -128, 3, 4, 5, -128, 6, 7, 8, -128, 9, 10, 11, -128);
  const __m128i to_bytes = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -128, -128, -128, -128);
  const __m128i pair = _mm_set1_epi32(0xFFFF);
  const __m128i reciprocal = _mm_set1_epi16(static_cast<short>(0x8081));
  const __m128i zero = _mm_setzero_si128();
  int j = 0;
  for (; j + 6 <= count; j += 4) {
    const __m128i sprite_bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * j));
    const __m128i target_bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + 3 * j));
    const __m128i sprite = _mm_shuffle_epi8(sprite_bytes, to_lanes);
    const __m128i target = _mm_shuffle_epi8(target_bytes, to_lanes);
    const __m128i equal = _mm_cmpeq_epi8(sprite, _mm_srli_epi32(sprite, 8));
    const __m128i grey = _mm_cmpeq_epi32(_mm_and_si128(equal, pair), pair);
    const __m128i low = _mm_srli_epi16(
        _mm_mulhi_epu16(_mm_mullo_epi16(_mm_unpacklo_epi8(target, zero),
                                        _mm_unpacklo_epi8(sprite, zero)),
                        reciprocal),
        7);
    const __m128i high = _mm_srli_epi16(
        _mm_mulhi_epu16(_mm_mullo_epi16(_mm_unpackhi_epi8(target, zero),
                                        _mm_unpackhi_epi8(sprite, zero)),
                        reciprocal),
        7);
    const __m128i product = _mm_packus_epi16(low, high);
    const __m128i blended =
        _mm_or_si128(_mm_and_si128(grey, product), _mm_andnot_si128(grey, sprite));
    const __m128i bytes = _mm_shuffle_epi8(blended, to_bytes);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(t + 3 * j), bytes);
    const int last = _mm_cvtsi128_si32(_mm_srli_si128(bytes, 8));
    std::memcpy(t + 3 * j + 8, &last, 4);
  }
  return j;
}
#endif

void BlendRow(const std::uint8_t* s, std::uint8_t* t, int count) {
  int j = 0;
#if defined(__SSE2__)
  if (HasSsse3()) j = BlendRowSsse3(s, t, count);
#endif
  for (; j < count; ++j) BlendPixel(s + 3 * j, t + 3 * j);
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
