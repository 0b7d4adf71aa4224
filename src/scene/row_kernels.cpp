#include "scene/row_kernels.h"

#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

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
constexpr ChannelMasks<32> kChannel32 = MakeChannelMasks<32>();

// One block of 16 pixels. A byte belongs to a grey pixel when its pixel's three bytes
// are equal, and then its own value is the pixel's grey value; so each byte is either
// t * s div 255 or s. The two bytes before and after the block must be readable.
void BlendBlock16(const std::uint8_t* s, std::uint8_t* t) {
  const __m128i ground = _mm_set1_epi8(static_cast<char>(kGround));
  const __m128i one = _mm_set1_epi8(1);
  const __m128i zero = _mm_setzero_si128();
  const __m128i reciprocal = _mm_set1_epi16(static_cast<short>(0x8081));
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
    // p div 255 is (p * 0x8081) >> 23 for every 16-bit p.
    const __m128i low = _mm_srli_epi16(
        _mm_mulhi_epu16(
            _mm_mullo_epi16(_mm_unpacklo_epi8(target, zero), _mm_unpacklo_epi8(here, zero)),
            reciprocal),
        7);
    const __m128i high = _mm_srli_epi16(
        _mm_mulhi_epu16(
            _mm_mullo_epi16(_mm_unpackhi_epi8(target, zero), _mm_unpackhi_epi8(here, zero)),
            reciprocal),
        7);
    const __m128i product = _mm_packus_epi16(low, high);
    _mm_storeu_si128(out, _mm_or_si128(_mm_and_si128(grey, product), _mm_andnot_si128(grey, here)));
  }
}

// The same for 32 pixels with AVX2. Unpacking and packing work within each 128-bit
// lane, so the bytes come back in their order.
__attribute__((target("avx2"))) void BlendBlock32(const std::uint8_t* s, std::uint8_t* t) {
  const __m256i ground = _mm256_set1_epi8(static_cast<char>(kGround));
  const __m256i one = _mm256_set1_epi8(1);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i reciprocal = _mm256_set1_epi16(static_cast<short>(0x8081));
  for (int v = 0; v < 3; ++v) {
    const std::uint8_t* at = s + 32 * v;
    __m256i* out = reinterpret_cast<__m256i*>(t + 32 * v);
#define LOAD(offset) _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + (offset)))
#define CHANNEL(c) _mm256_load_si256(reinterpret_cast<const __m256i*>(kChannel32.bytes[c][v]))
    const __m256i here = LOAD(0);
    const __m256i target = _mm256_loadu_si256(out);
    const __m256i all_ground = _mm256_and_si256(
        _mm256_cmpeq_epi8(here, ground),
        _mm256_and_si256(_mm256_cmpeq_epi8(LOAD(-2), ground), _mm256_cmpeq_epi8(LOAD(2), ground)));
    if (_mm256_movemask_epi8(all_ground) == -1) {
      _mm256_storeu_si256(out, _mm256_subs_epu8(target, one));
      continue;
    }
    const __m256i eq_m2 = _mm256_cmpeq_epi8(LOAD(-2), LOAD(-1));
    const __m256i eq_m1 = _mm256_cmpeq_epi8(LOAD(-1), here);
    const __m256i eq_p1 = _mm256_cmpeq_epi8(here, LOAD(1));
    const __m256i eq_p2 = _mm256_cmpeq_epi8(LOAD(1), LOAD(2));
    const __m256i grey = _mm256_or_si256(
        _mm256_or_si256(_mm256_and_si256(CHANNEL(0), _mm256_and_si256(eq_p1, eq_p2)),
                        _mm256_and_si256(CHANNEL(1), _mm256_and_si256(eq_m1, eq_p1))),
        _mm256_and_si256(CHANNEL(2), _mm256_and_si256(eq_m2, eq_m1)));
#undef LOAD
#undef CHANNEL
    if (_mm256_movemask_epi8(grey) == 0) {
      _mm256_storeu_si256(out, here);
      continue;
    }
    const __m256i low = _mm256_srli_epi16(
        _mm256_mulhi_epu16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(target, zero),
                                              _mm256_unpacklo_epi8(here, zero)),
                           reciprocal),
        7);
    const __m256i high = _mm256_srli_epi16(
        _mm256_mulhi_epu16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(target, zero),
                                              _mm256_unpackhi_epi8(here, zero)),
                           reciprocal),
        7);
    _mm256_storeu_si256(out, _mm256_blendv_epi8(here, _mm256_packus_epi16(low, high), grey));
  }
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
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

RowKernel Widest() {
#if defined(__SSE2__)
  return HasAvx2() ? RowKernel::kAvx2 : RowKernel::kSse2;
#else
  return RowKernel::kScalar;
#endif
}

}  // namespace

// Rows too short for a block of a width go to the next narrower one.
void BlendRowWith(RowKernel kernel, const std::uint8_t* s, std::uint8_t* t, int count) {
#if defined(__SSE2__)
  if (kernel == RowKernel::kAvx2 && count >= 34) return BlendRowInBlocks<32, BlendBlock32>(s, t, count);
  if (kernel != RowKernel::kScalar && count >= 18) return BlendRowInBlocks<16, BlendBlock16>(s, t, count);
#else
  (void)kernel;
#endif
  BlendRowScalar(s, t, count);
}

void BlendGroundRow(std::uint8_t* t, int count) {
  const int bytes = 3 * count;
#if defined(__SSE2__)
  if (bytes >= 16) {
    const __m128i one = _mm_set1_epi8(1);
    int k = 0;
    for (; k + 16 <= bytes; k += 16) {
      __m128i* at = reinterpret_cast<__m128i*>(t + k);
      _mm_storeu_si128(at, _mm_subs_epu8(_mm_loadu_si128(at), one));
    }
    // The last vector overlaps the ones before: only its bytes past them lose one.
    alignas(16) static constexpr std::uint8_t kLast[32] = {
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    if (k < bytes) {
      __m128i* at = reinterpret_cast<__m128i*>(t + bytes - 16);
      const __m128i take = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kLast + bytes - k));
      _mm_storeu_si128(at, _mm_subs_epu8(_mm_loadu_si128(at), take));
    }
    return;
  }
#endif
  for (int k = 0; k < bytes; ++k) t[k] = MultiplyDiv255(t[k], kGround);
}

void PrefetchRow(const std::uint8_t* row, int count) {
  constexpr int kCacheLine = 64;
  if (count <= 0) return;
  for (int k = 0; k < 3 * count; k += kCacheLine) __builtin_prefetch(row + k);
  __builtin_prefetch(row + 3 * count - 1);
}

std::vector<RowKernel> AvailableRowKernels() {
  std::vector<RowKernel> kernels{RowKernel::kScalar};
#if defined(__SSE2__)
  kernels.push_back(RowKernel::kSse2);
  if (HasAvx2()) kernels.push_back(RowKernel::kAvx2);
#endif
  return kernels;
}

void BlendRow(const std::uint8_t* s, std::uint8_t* t, int count) {
  static const RowKernel widest = Widest();
  BlendRowWith(widest, s, t, count);
}


}  // namespace zendrel
