#include "scene/raster.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/platform.h"
#include "ui/canvas.h"

namespace zendrel {

namespace {

// v * w div 255 for v, w in 0..255, exactly, without a division.
inline std::uint8_t MultiplyDiv255(unsigned v, unsigned w) {
  const unsigned p = v * w;
  return static_cast<std::uint8_t>((p + 1 + (p >> 8)) >> 8);
}

inline void BlendPixel(const std::uint8_t* s, std::uint8_t* t) {
  const std::uint8_t b = s[0], g = s[1], r = s[2];
  if (g == r && g == b) {
    t[0] = MultiplyDiv255(t[0], g);
    t[1] = MultiplyDiv255(t[1], g);
    t[2] = MultiplyDiv255(t[2], g);
  } else {
    t[0] = b;
    t[1] = g;
    t[2] = r;
  }
}

#if defined(__SSE2__)
// Byte b of vector v lies at channel (16v + b) mod 3 of its pixel.
alignas(16) constexpr std::uint8_t kChannel[3][3][16] = {
    {{255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255},
     {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0},
     {0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0}},
    {{0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0},
     {255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255},
     {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0}},
    {{0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0},
     {0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0},
     {255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255}}};

// Blends 16 pixels (48 bytes). A byte belongs to a grey pixel when its pixel's three
// bytes are equal, and then its own value is the pixel's grey value; so each byte is
// either t * s div 255 or s. The two bytes before and after the block must be readable.
inline void BlendBlock(const std::uint8_t* s, std::uint8_t* t) {
  const __m128i ground = _mm_set1_epi8(static_cast<char>(254));
  const __m128i one = _mm_set1_epi8(1);
  const __m128i zero = _mm_setzero_si128();
  const __m128i reciprocal = _mm_set1_epi16(static_cast<short>(0x8081));
  for (int v = 0; v < 3; ++v) {
    const std::uint8_t* at = s + 16 * v;
    const auto load = [at](int offset) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + offset));
    };
    __m128i* out = reinterpret_cast<__m128i*>(t + 16 * v);
    const __m128i here = load(0);
    const __m128i target = _mm_loadu_si128(out);
    // Most of a sprite is its ground, grey 254, and t * 254 div 255 is t - 1 (0 stays 0).
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(here, ground)) == 0xFFFF) {
      _mm_storeu_si128(out, _mm_subs_epu8(target, one));
      continue;
    }
    const __m128i eq_m2 = _mm_cmpeq_epi8(load(-2), load(-1));
    const __m128i eq_m1 = _mm_cmpeq_epi8(load(-1), here);
    const __m128i eq_p1 = _mm_cmpeq_epi8(here, load(1));
    const __m128i eq_p2 = _mm_cmpeq_epi8(load(1), load(2));
    const auto channel = [v](int c) {
      return _mm_load_si128(reinterpret_cast<const __m128i*>(kChannel[c][v]));
    };
    const __m128i grey = _mm_or_si128(
        _mm_or_si128(_mm_and_si128(channel(0), _mm_and_si128(eq_p1, eq_p2)),
                     _mm_and_si128(channel(1), _mm_and_si128(eq_m1, eq_p1))),
        _mm_and_si128(channel(2), _mm_and_si128(eq_m2, eq_m1)));
    // The figure's own colours cover: nothing to multiply.
    if (_mm_movemask_epi8(grey) == 0) {
      _mm_storeu_si128(out, here);
      continue;
    }
    // p div 255 is (p * 0x8081) >> 23 for every 16-bit p.
    const auto multiply = [&](__m128i a, __m128i b) {
      return _mm_srli_epi16(_mm_mulhi_epu16(_mm_mullo_epi16(a, b), reciprocal), 7);
    };
    const __m128i low = multiply(_mm_unpacklo_epi8(target, zero), _mm_unpacklo_epi8(here, zero));
    const __m128i high = multiply(_mm_unpackhi_epi8(target, zero), _mm_unpackhi_epi8(here, zero));
    const __m128i product = _mm_packus_epi16(low, high);
    _mm_storeu_si128(out, _mm_or_si128(_mm_and_si128(grey, product), _mm_andnot_si128(grey, here)));
  }
}
#endif

// Blends count pixels of s onto t, where neither row is read outside those pixels.
void BlendRow(const std::uint8_t* s, std::uint8_t* t, int count) {
  int j = 0;
#if defined(__SSE2__)
  if (count >= 18) {
    // Blocks start at pixel 1 and stop short of the last pixel, so that the bytes they
    // read around themselves lie in the row. The last block ends there too and may
    // overlap the one before it, so it is blended from the untouched target first.
    const int last = count - 17;
    alignas(16) std::uint8_t tail[48];
    std::memcpy(tail, t + 3 * last, sizeof tail);
    BlendBlock(s + 3 * last, tail);
    BlendPixel(s, t);
    for (j = 1; j < last; j += 16) BlendBlock(s + 3 * j, t + 3 * j);
    std::memcpy(t + 3 * last, tail, sizeof tail);
    j = count - 1;
  }
#endif
  for (; j < count; ++j) BlendPixel(s + 3 * j, t + 3 * j);
}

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
  const int first = std::max(0, -x);
  const int last = std::min(sprite.Width(), target.Width() - x);
  if (first >= last) return;
  for (int i = 0; i < sprite.Height(); ++i) {
    if (y + i < 0 || y + i >= target.Height()) continue;
    BlendRow(sprite.ScanLine(i) + 3 * first, target.ScanLine(y + i) + 3 * (x + first),
             last - first);
  }
}

void RestoreForeground(std::uint8_t* tile, const std::uint8_t* background,
                       const std::uint8_t* mask, int count) {
  int i = 0;
#if defined(__SSE2__)
  // Byte k of channel c takes its decision from the red byte at k + 2 - c; blocks stop a
  // pixel early so that those reads stay in the rows.
  const __m128i limit = _mm_set1_epi8(static_cast<char>(kForegroundRed + 1));
  for (; i + 16 < count; i += 16) {
    for (int v = 0; v < 3; ++v) {
      const int k = 3 * i + 16 * v;
      const auto load = [k](const std::uint8_t* row, int offset) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + k + offset));
      };
      const auto channel = [v](int c) {
        return _mm_load_si128(reinterpret_cast<const __m128i*>(kChannel[c][v]));
      };
      const __m128i red = _mm_or_si128(
          _mm_or_si128(_mm_and_si128(channel(0), load(mask, 2)),
                       _mm_and_si128(channel(1), load(mask, 1))),
          _mm_and_si128(channel(2), load(mask, 0)));
      const __m128i above = _mm_cmpeq_epi8(_mm_max_epu8(red, limit), red);
      if (_mm_movemask_epi8(above) == 0) continue;  // no foreground here: most of the time
      _mm_storeu_si128(reinterpret_cast<__m128i*>(tile + k),
                       _mm_or_si128(_mm_and_si128(above, load(background, 0)),
                                    _mm_andnot_si128(above, load(tile, 0))));
    }
  }
#endif
  for (; i < count; ++i) {
    if (mask[3 * i + 2] > kForegroundRed) {
      tile[3 * i] = background[3 * i];
      tile[3 * i + 1] = background[3 * i + 1];
      tile[3 * i + 2] = background[3 * i + 2];
    }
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
