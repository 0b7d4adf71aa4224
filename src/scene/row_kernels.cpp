#include "scene/row_kernels.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "platform/processor.h"

namespace zendrel {

namespace {

#if defined(__SSE2__)
using processor::HasSsse3;
#endif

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

// The 32-bit rows: each pixel of s (over the pixel of u) to t with its fourth byte.
void WidenRowScalar(const std::uint8_t* s, std::uint8_t* t, int count, std::uint8_t fourth) {
  for (int j = 0; j < count; ++j, s += 3, t += 4) {
    t[0] = s[0];
    t[1] = s[1];
    t[2] = s[2];
    t[3] = fourth;
  }
}

void WidenGroundRowScalar(const std::uint8_t* u, std::uint8_t* t, int count, std::uint8_t fourth) {
  for (int j = 0; j < count; ++j, u += 3, t += 4) {
    for (int c = 0; c < 3; ++c) t[c] = MultiplyDiv255(u[c], kGround);
    t[3] = fourth;
  }
}

void WidenBlendRowScalar(const std::uint8_t* s, const std::uint8_t* u, std::uint8_t* t, int count,
                         std::uint8_t fourth) {
  for (int j = 0; j < count; ++j, s += 3, u += 3, t += 4) {
    std::memcpy(t, u, 3);
    BlendPixel(s, t);
    t[3] = fourth;
  }
}

void ComposeRow32Scalar(const std::uint8_t* u, std::uint8_t* t, int count, const RowRun* runs,
                        int run_count, std::uint8_t fourth) {
  int from = 0;
  for (const RowRun* run = runs; run != runs + run_count; ++run) {
    const int end = std::min(run->end, count);
    if (end <= from) continue;
    const int n = end - from;
    switch (run->source) {
      case RowSource::kUnder:
        WidenRowScalar(u + 3 * from, t + 4 * from, n, fourth);
        break;
      case RowSource::kGround:
        WidenGroundRowScalar(u + 3 * from, t + 4 * from, n, fourth);
        break;
      case RowSource::kSprite:
        WidenBlendRowScalar(run->sprite, u + 3 * from, t + 4 * from, n, fourth);
        break;
    }
    from = end;
  }
}

#if defined(__SSE2__)

// A block is three vectors, a whole number of pixels. Byte b of vector v of a block lies
// at channel (width * v + b) mod 3 of its pixel.
template <int Width>
struct ChannelMasks {
  alignas(32) std::uint8_t bytes[3][3][Width];
};

template <int Width>
constexpr ChannelMasks<Width> MakeChannelMasks() {
  ChannelMasks<Width> masks{};
  for (int c = 0; c < 3; ++c) {
    for (int v = 0; v < 3; ++v) {
      for (int b = 0; b < Width; ++b) masks.bytes[c][v][b] = (Width * v + b) % 3 == c ? 255 : 0;
    }
  }
  return masks;
}

constexpr ChannelMasks<16> kChannel16 = MakeChannelMasks<16>();

// a * b div 255 for each byte: p div 255 is (p * 0x8081) >> 23 for every 16-bit p.
inline __m128i MultiplyDiv255(__m128i a, __m128i b) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i reciprocal = _mm_set1_epi16(static_cast<short>(0x8081));
  const __m128i low = _mm_srli_epi16(
      _mm_mulhi_epu16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)),
                      reciprocal),
      7);
  const __m128i high = _mm_srli_epi16(
      _mm_mulhi_epu16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero)),
                      reciprocal),
      7);
  return _mm_packus_epi16(low, high);
}

// One block of 16 pixels. A byte belongs to a grey pixel when its pixel's three bytes
// are equal, and then its own value is the pixel's grey value; so each byte is either
// t * s div 255 or s. The two bytes before and after the block must be readable.
void BlendBlock16(const std::uint8_t* s, std::uint8_t* t) {
  const __m128i ground = _mm_set1_epi8(static_cast<char>(kGround));
  const __m128i one = _mm_set1_epi8(1);
  for (int v = 0; v < 3; ++v) {
    const std::uint8_t* at = s + 16 * v;
    __m128i* out = reinterpret_cast<__m128i*>(t + 16 * v);
#define LOAD(offset) _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + (offset)))
#define CHANNEL(c) _mm_load_si128(reinterpret_cast<const __m128i*>(kChannel16.bytes[c][v]))
    const __m128i here = LOAD(0);
    const __m128i target = _mm_loadu_si128(out);
    // Most of a sprite is its ground, grey 254, and t * 254 div 255 is t - 1 (0 stays 0).
    // The vector may begin or end inside a pixel, so the two bytes on either side must be
    // ground too: a pixel is grey only when all three of its bytes are.
    const __m128i all_ground = _mm_and_si128(
        _mm_cmpeq_epi8(here, ground),
        _mm_and_si128(_mm_cmpeq_epi8(LOAD(-2), ground), _mm_cmpeq_epi8(LOAD(2), ground)));
    if (_mm_movemask_epi8(all_ground) == 0xFFFF) {
      _mm_storeu_si128(out, _mm_subs_epu8(target, one));
      continue;
    }
    const __m128i eq_m2 = _mm_cmpeq_epi8(LOAD(-2), LOAD(-1));
    const __m128i eq_m1 = _mm_cmpeq_epi8(LOAD(-1), here);
    const __m128i eq_p1 = _mm_cmpeq_epi8(here, LOAD(1));
    const __m128i eq_p2 = _mm_cmpeq_epi8(LOAD(1), LOAD(2));
    const __m128i grey = _mm_or_si128(
        _mm_or_si128(_mm_and_si128(CHANNEL(0), _mm_and_si128(eq_p1, eq_p2)),
                     _mm_and_si128(CHANNEL(1), _mm_and_si128(eq_m1, eq_p1))),
        _mm_and_si128(CHANNEL(2), _mm_and_si128(eq_m2, eq_m1)));
#undef LOAD
#undef CHANNEL
    // The figure's own colours cover: nothing to multiply.
    if (_mm_movemask_epi8(grey) == 0) {
      _mm_storeu_si128(out, here);
      continue;
    }
    const __m128i product = MultiplyDiv255(target, here);
    _mm_storeu_si128(out, _mm_or_si128(_mm_and_si128(grey, product), _mm_andnot_si128(grey, here)));
  }
}

#define SSSE3 __attribute__((target("ssse3")))
#define SSSE3_INLINE __attribute__((target("ssse3"), always_inline))

constexpr char kNone = static_cast<char>(0x80);  // a shuffle index that gives 0

// Four 24-bit pixels, the first twelve bytes, each widened to four bytes with a zero.
SSSE3 inline __m128i Widened(const std::uint8_t* s) {
  const __m128i to_lanes = _mm_setr_epi8(0, 1, 2, kNone, 3, 4, 5, kNone, 6, 7, 8, kNone, 9, 10, 11, kNone);
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), to_lanes);
}

// Four widened sprite pixels over four widened pixels under them, the fourth bytes 0.
// A lane is grey when its blue equals its green and its green its red; its channels then
// multiply those under it.
SSSE3 inline __m128i Blend4(__m128i sprite, __m128i under) {
  const __m128i equal = _mm_cmpeq_epi8(sprite, _mm_srli_epi32(sprite, 8));  // b == g, g == r
  const __m128i pair = _mm_set1_epi32(0xFFFF);
  const __m128i grey = _mm_cmpeq_epi32(_mm_and_si128(equal, pair), pair);
  const __m128i product = MultiplyDiv255(under, sprite);
  return _mm_or_si128(_mm_and_si128(grey, product), _mm_andnot_si128(grey, sprite));
}

// Each run is worked in whole blocks from its first pixel. A block that reaches past the
// run's end writes pixels that a later run writes again; one that reaches past the row's
// end writes only the pixels in the row (put_last). A run's last block reads up to 25
// bytes past its last pixel, which the bitmaps' read slack covers. sprite(pixels)
// gives the blocks of a run whose sprite pixels start there; put(j, k, block) stores
// block(j, k), the k-th block of a run, from pixel j.
template <int Block, class Under, class Ground, class Sprite, class Put, class PutLast>
SSSE3 inline __attribute__((always_inline)) void RunsInBlocks(
    int count, const RowRun* runs, int run_count, Under under, Ground ground, Sprite sprite,
    Put put, PutLast put_last) {
  int from = 0;
  for (const RowRun* run = runs; run != runs + run_count; ++run) {
    const int end = std::min(run->end, count);
    const auto each = [&](const auto& block) SSSE3 __attribute__((always_inline)) {
      int j = from, k = 0;
      for (; j < end && j + Block <= count; j += Block, ++k) put(j, k, block);
      if (j < end) put_last(j, k, block);
    };
    switch (run->source) {
      case RowSource::kUnder:
        each(under);
        break;
      case RowSource::kGround:
        each(ground);
        break;
      case RowSource::kSprite:
        each(sprite(run->sprite));
        break;
    }
    from = std::max(from, end);
  }
}

SSSE3 void ComposeRow32Ssse3(const std::uint8_t* u, std::uint8_t* t, int count, const RowRun* runs,
                             int run_count, std::uint8_t fourth) {
  const __m128i with = _mm_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(fourth) << 24));
  const __m128i one = _mm_set1_epi32(0x00010101);
  RunsInBlocks<4>(
      count, runs, run_count, [u](int j, int) SSSE3_INLINE { return Widened(u + 3 * j); },
      [u, one](int j, int) SSSE3_INLINE { return _mm_subs_epu8(Widened(u + 3 * j), one); },
      [u](const std::uint8_t* s) {
        return [u, s](int j, int k) SSSE3_INLINE {
          return Blend4(Widened(s + 12 * k), Widened(u + 3 * j));
        };
      },
      [t, with](int j, int k, const auto& block) SSSE3_INLINE {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(t + 4 * j), _mm_or_si128(block(j, k), with));
      },
      [t, with, count](int j, int k, const auto& block) SSSE3_INLINE {
        alignas(16) std::uint8_t last[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(last), _mm_or_si128(block(j, k), with));
        std::memcpy(t + 4 * j, last, 4 * static_cast<std::size_t>(count - j));
      });
}

// Blocks of Pixels start at pixel 1 and stop short of the last pixel, so that the bytes
// they read around themselves lie in the row. The last block ends there too and may
// overlap the one before it, so it is blended from the untouched target first.
template <int Pixels, void (*Block)(const std::uint8_t*, std::uint8_t*)>
void BlendRowInBlocks(const std::uint8_t* s, std::uint8_t* t, int count) {
  const int last = count - Pixels - 1;
  alignas(32) std::uint8_t tail[3 * Pixels];
  std::memcpy(tail, t + 3 * last, sizeof tail);
  Block(s + 3 * last, tail);
  BlendPixel(s, t);
  for (int j = 1; j < last; j += Pixels) Block(s + 3 * j, t + 3 * j);
  std::memcpy(t + 3 * last, tail, sizeof tail);
  BlendPixel(s + 3 * (count - 1), t + 3 * (count - 1));
}

#endif

void BlendRowScalar(const std::uint8_t* s, std::uint8_t* t, int count) {
  for (int j = 0; j < count; ++j) BlendPixel(s + 3 * j, t + 3 * j);
}

Row32Kernel Widest32() {
#if defined(__SSE2__)
  if (HasSsse3()) return Row32Kernel::kSsse3;
#endif
  return Row32Kernel::kScalar;
}

RowKernel Widest() {
#if defined(__SSE2__)
  return RowKernel::kSse2;
#else
  return RowKernel::kScalar;
#endif
}

}  // namespace

// Rows too short for a block of a width go to the next narrower one.
void BlendRowWith(RowKernel kernel, const std::uint8_t* s, std::uint8_t* t, int count) {
#if defined(__SSE2__)
  if (kernel != RowKernel::kScalar && count >= 18) return BlendRowInBlocks<16, BlendBlock16>(s, t, count);
#else
  (void)kernel;
#endif
  BlendRowScalar(s, t, count);
}

namespace {

constexpr int kCacheLine = 64;

}  // namespace

void PrefetchRow(const std::uint8_t* row, int count) {
  if (count <= 0) return;
  for (int k = 0; k < 3 * count; k += kCacheLine) __builtin_prefetch(row + k);
  __builtin_prefetch(row + 3 * count - 1);
}

void PrefetchWideRowToWrite(std::uint8_t* t, int count) {
  if (count <= 0) return;
  for (int k = 0; k < 4 * count; k += kCacheLine) __builtin_prefetch(t + k, 1);
  __builtin_prefetch(t + 4 * count - 1, 1);
}

std::vector<RowKernel> AvailableRowKernels() {
  std::vector<RowKernel> kernels{RowKernel::kScalar};
#if defined(__SSE2__)
  kernels.push_back(RowKernel::kSse2);
#endif
  return kernels;
}

void BlendRow(const std::uint8_t* s, std::uint8_t* t, int count) {
  static const RowKernel widest = Widest();
  BlendRowWith(widest, s, t, count);
}

std::vector<Row32Kernel> AvailableRow32Kernels() {
  std::vector<Row32Kernel> kernels{Row32Kernel::kScalar};
  const Row32Kernel widest = Widest32();
  if (widest != Row32Kernel::kScalar) kernels.push_back(Row32Kernel::kSsse3);
  return kernels;
}

void ComposeRow32With(Row32Kernel kernel, const std::uint8_t* u, std::uint8_t* t, int count,
                      const RowRun* runs, int run_count, std::uint8_t fourth) {
#if defined(__SSE2__)
  if (kernel == Row32Kernel::kSsse3) return ComposeRow32Ssse3(u, t, count, runs, run_count, fourth);
#endif
  (void)kernel;
  ComposeRow32Scalar(u, t, count, runs, run_count, fourth);
}

void ComposeRow32(const std::uint8_t* u, std::uint8_t* t, int count, const RowRun* runs,
                  int run_count, std::uint8_t fourth) {
  static const Row32Kernel widest = Widest32();
  ComposeRow32With(widest, u, t, count, runs, run_count, fourth);
}

}  // namespace zendrel
