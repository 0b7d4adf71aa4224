#include "platform/x11/convert.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "platform/x11/x11_state.h"

namespace zendrel {

namespace {

#if defined(__SSE2__)
bool HasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

using platform::PixelRows;
using x11::ConvertKernel;

// A colour channel of a TrueColor pixel: (value >> down) << up.
struct Channel {
  int down = 0;
  int up = 0;
};

// How the pixels of a TrueColor image are made from blue, green, red bytes.
struct Layout {
  Channel blue, green, red;
  std::uint32_t rest = 0;  // the bits of the depth that no colour uses: alpha, set opaque
  int bytes = 0;           // 2, 3 or 4 a pixel
  bool msb_first = false;
};

// False for a mask that is not one run of bits, which no fast path handles.
bool ChannelFor(unsigned long mask, Channel& channel) {
  if (!mask) return false;
  const int low = std::countr_zero(mask);
  const unsigned long run = mask >> low;
  if ((run & (run + 1)) != 0) return false;
  const int bits = std::popcount(run);
  channel = bits >= 8 ? Channel{0, low + bits - 8} : Channel{8 - bits, low};
  return true;
}

bool LayoutFor(const Visual& visual, const XImage& image, Layout& layout) {
  if (visual.c_class != TrueColor || image.format != ZPixmap ||
      !ChannelFor(visual.red_mask, layout.red) || !ChannelFor(visual.green_mask, layout.green) ||
      !ChannelFor(visual.blue_mask, layout.blue)) {
    return false;
  }
  if (image.bits_per_pixel != 16 && image.bits_per_pixel != 24 && image.bits_per_pixel != 32) {
    return false;
  }
  layout.bytes = image.bits_per_pixel / 8;
  const unsigned long colours = visual.red_mask | visual.green_mask | visual.blue_mask;
  const unsigned long depth_bits = image.depth >= 32 ? 0xFFFFFFFFul : (1ul << image.depth) - 1;
  layout.rest = static_cast<std::uint32_t>(depth_bits & ~colours);
  layout.msb_first = image.byte_order == MSBFirst;
  return true;
}

std::uint32_t Pack(const std::uint8_t* bgr, const Layout& c) {
  return c.rest | (static_cast<std::uint32_t>(bgr[2] >> c.red.down) << c.red.up) |
         (static_cast<std::uint32_t>(bgr[1] >> c.green.down) << c.green.up) |
         (static_cast<std::uint32_t>(bgr[0] >> c.blue.down) << c.blue.up);
}

template <int kBytes, bool kMsbFirst>
void Store(std::uint8_t* out, std::uint32_t pixel) {
  constexpr bool kNative = kMsbFirst == (std::endian::native == std::endian::big);
  if constexpr (kBytes == 4) {
    if constexpr (!kNative) pixel = __builtin_bswap32(pixel);
    std::memcpy(out, &pixel, 4);
  } else if constexpr (kBytes == 2) {
    auto half = static_cast<std::uint16_t>(pixel);
    if constexpr (!kNative) half = __builtin_bswap16(half);
    std::memcpy(out, &half, 2);
  } else {
    for (int i = 0; i < 3; ++i) {
      out[i] = static_cast<std::uint8_t>(pixel >> (8 * (kMsbFirst ? 2 - i : i)));
    }
  }
}

// One row the plain way: the reference that every vector kernel is held to.
template <int kBytes, bool kMsbFirst>
void ConvertRowScalar(const std::uint8_t* in, std::uint8_t* out, int count, const Layout& layout) {
  for (int x = 0; x < count; ++x, in += 3, out += kBytes) {
    Store<kBytes, kMsbFirst>(out, Pack(in, layout));
  }
}

using ScalarRow = void (*)(const std::uint8_t*, std::uint8_t*, int, const Layout&);

ScalarRow ScalarRowFor(const Layout& layout) {
  switch (layout.bytes) {
    case 4: return layout.msb_first ? ConvertRowScalar<4, true> : ConvertRowScalar<4, false>;
    case 3: return layout.msb_first ? ConvertRowScalar<3, true> : ConvertRowScalar<3, false>;
    default: return layout.msb_first ? ConvertRowScalar<2, true> : ConvertRowScalar<2, false>;
  }
}

// Where a pixel value lands in memory, for what the vector kernels work out once.
void StoreAny(const Layout& layout, std::uint8_t* out, std::uint32_t pixel) {
  switch (layout.bytes) {
    case 4: return layout.msb_first ? Store<4, true>(out, pixel) : Store<4, false>(out, pixel);
    case 3: return layout.msb_first ? Store<3, true>(out, pixel) : Store<3, false>(out, pixel);
    default: return layout.msb_first ? Store<2, true>(out, pixel) : Store<2, false>(out, pixel);
  }
}

// What the vector kernels do for a layout, worked out once a call.
struct VectorPlan {
  enum Kind { kNone, kCopy, kShuffle, kShift } kind = kNone;
  // kShuffle: every colour is a whole byte of the pixel, so four pixels are one byte
  // shuffle of their twelve bytes and the rest bits.
  alignas(16) std::uint8_t shuffle[16];
  alignas(16) std::uint8_t last_shuffle[16];  // the same from the last twelve of sixteen bytes
  alignas(16) std::uint8_t rest[16];
  // kShift: a pixel's bytes as one lane 0x00RRGGBB, each channel shifted into place and
  // cut out, ((lane >> right) << left) & field, the lane's bytes swapped last when the
  // image's order is not ours. Usually every channel moves right: one shift less. For
  // 16-bit pixels blue and red, the low bytes of the lane's two halves, are kept and
  // moved at once instead: ((lane & ends) multiplied half by half by factors and
  // summed) >> ends_shift.
  enum Moves { kAnyShifts, kRightShifts, kMultiplies } moves = kAnyShifts;
  int right[3];  // blue, green, red
  int left[3];
  std::uint32_t field[3];
  std::uint32_t ends = 0;
  std::uint32_t factors = 0;
  int ends_shift = 0;
  bool swap = false;
};

constexpr std::uint8_t kZeroByte = 0x80;  // a shuffle index that gives 0

VectorPlan PlanFor(const Visual& visual, const Layout& layout) {
  VectorPlan plan;
  // Only a broken visual has colours that do not fit its pixels: the scalar row cuts them.
  const unsigned long colours = visual.red_mask | visual.green_mask | visual.blue_mask;
  if (colours >> (8 * layout.bytes) != 0) return plan;
  const Channel* channels[3] = {&layout.blue, &layout.green, &layout.red};
  bool whole_bytes = layout.bytes >= 3;
  for (const Channel* channel : channels) {
    whole_bytes = whole_bytes && channel->down == 0 && channel->up % 8 == 0;
  }
  if (whole_bytes) {
    std::memset(plan.shuffle, kZeroByte, sizeof plan.shuffle);
    std::memset(plan.rest, 0, sizeof plan.rest);
    for (int p = 0; p < 4; ++p) {
      std::uint8_t* pixel = plan.shuffle + layout.bytes * p;
      for (int c = 0; c < 3; ++c) {
        std::uint8_t where[4] = {};
        StoreAny(layout, where, 0xFFu << channels[c]->up);
        for (int b = 0; b < layout.bytes; ++b) {
          if (where[b]) pixel[b] = static_cast<std::uint8_t>(3 * p + c);
        }
      }
      StoreAny(layout, plan.rest + layout.bytes * p, layout.rest);
    }
    for (int i = 0; i < 16; ++i) {
      const std::uint8_t from = plan.shuffle[i];
      plan.last_shuffle[i] = from == kZeroByte ? kZeroByte : static_cast<std::uint8_t>(from + 4);
    }
    plan.kind = VectorPlan::kShuffle;
    if (layout.bytes == 3 && layout.rest == 0) {
      bool same = true;
      for (int i = 0; i < 12; ++i) same = same && plan.shuffle[i] == i;
      if (same) plan.kind = VectorPlan::kCopy;
    }
    return plan;
  }
  if (layout.bytes == 3) return plan;  // rare enough to stay scalar
  for (int c = 0; c < 3; ++c) {
    const int from = 8 * c + channels[c]->down;  // the lowest bit that the channel keeps
    plan.right[c] = std::max(from - channels[c]->up, 0);
    plan.left[c] = std::max(channels[c]->up - from, 0);
    plan.field[c] = static_cast<std::uint32_t>(0xFF >> channels[c]->down) << channels[c]->up;
  }
  const bool right_only = plan.left[0] == 0 && plan.left[1] == 0 && plan.left[2] == 0;
  plan.moves = right_only ? VectorPlan::kRightShifts : VectorPlan::kAnyShifts;
  const Channel& blue = layout.blue;
  const Channel& red = layout.red;
  const int shift = std::max({0, blue.down - blue.up, red.down - red.up});
  const int blue_power = blue.up - blue.down + shift, red_power = red.up - red.down + shift;
  // The factors are signed 16-bit numbers.
  if (layout.bytes == 2 && plan.left[1] == 0 && blue_power <= 14 && red_power <= 14) {
    const auto kept = [](const Channel& c) {
      return static_cast<std::uint32_t>((0xFF >> c.down) << c.down);
    };
    plan.ends = kept(blue) | kept(red) << 16;
    plan.factors = (1u << blue_power) | (1u << red_power) << 16;
    plan.ends_shift = shift;
    plan.moves = VectorPlan::kMultiplies;
  }
  plan.swap = layout.msb_first != (std::endian::native == std::endian::big);
  plan.kind = VectorPlan::kShift;
  return plan;
}

#if defined(__SSE2__)

// Four pixels' bytes, each pixel widened to a lane 0x00RRGGBB.
alignas(16) constexpr std::uint8_t kToLanes[16] = {0, 1, 2, kZeroByte, 3,  4,  5,  kZeroByte,
                                                   6, 7, 8, kZeroByte, 9, 10, 11, kZeroByte};
// The same for the four pixels that end a block of sixteen bytes, the row's last.
alignas(16) constexpr std::uint8_t kLastToLanes[16] = {4,  5,  6,  kZeroByte, 7,  8,  9,  kZeroByte,
                                                       10, 11, 12, kZeroByte, 13, 14, 15,
                                                       kZeroByte};
alignas(16) constexpr std::uint8_t kSwap16[16] = {1, 0, 3,  2,  5,  4,  7,  6,
                                                  9, 8, 11, 10, 13, 12, 15, 14};
alignas(16) constexpr std::uint8_t kSwap32[16] = {3,  2,  1,  0,  7,  6,  5,  4,
                                                  11, 10, 9,  8,  15, 14, 13, 12};

// The kernels return how many pixels they did; the scalar row does the rest. A block
// reads sixteen bytes for every twelve it uses, so it stops while they lie in the row.

#define SSSE3 __attribute__((target("ssse3")))

struct Shifts128 {
  __m128i right[3], left[3], field[3], rest, ends, factors, ends_shift;
};

SSSE3 inline Shifts128 ShiftsOf(const VectorPlan& plan, std::uint32_t rest) {
  Shifts128 s;
  for (int c = 0; c < 3; ++c) {
    s.right[c] = _mm_cvtsi32_si128(plan.right[c]);
    s.left[c] = _mm_cvtsi32_si128(plan.left[c]);
    s.field[c] = _mm_set1_epi32(static_cast<int>(plan.field[c]));
  }
  s.rest = _mm_set1_epi32(static_cast<int>(rest));
  s.ends = _mm_set1_epi32(static_cast<int>(plan.ends));
  s.factors = _mm_set1_epi32(static_cast<int>(plan.factors));
  s.ends_shift = _mm_cvtsi32_si128(plan.ends_shift);
  return s;
}

using Moves = VectorPlan::Moves;

template <Moves kMoves>
SSSE3 inline __m128i ChannelOf(__m128i lanes, const Shifts128& s, int c) {
  __m128i moved = _mm_srl_epi32(lanes, s.right[c]);
  if constexpr (kMoves == VectorPlan::kAnyShifts) moved = _mm_sll_epi32(moved, s.left[c]);
  return _mm_and_si128(moved, s.field[c]);
}

template <Moves kMoves>
SSSE3 inline __m128i PixelsOf(__m128i lanes, const Shifts128& s) {
  if constexpr (kMoves == VectorPlan::kMultiplies) {
    const __m128i ends =
        _mm_srl_epi32(_mm_madd_epi16(_mm_and_si128(lanes, s.ends), s.factors), s.ends_shift);
    return _mm_or_si128(_mm_or_si128(s.rest, ends), ChannelOf<kMoves>(lanes, s, 1));
  }
  return _mm_or_si128(_mm_or_si128(s.rest, ChannelOf<kMoves>(lanes, s, 0)),
                      _mm_or_si128(ChannelOf<kMoves>(lanes, s, 1), ChannelOf<kMoves>(lanes, s, 2)));
}

// Low halves of the lanes of a and b, in order, as 16-bit pixels.
SSSE3 inline __m128i Narrow(__m128i a, __m128i b) {
  return _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16),
                         _mm_srai_epi32(_mm_slli_epi32(b, 16), 16));
}

SSSE3 inline __m128i Load4(const std::uint8_t* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

SSSE3 inline void Store16(std::uint8_t* at, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v);
}

SSSE3 inline __m128i Constant(const std::uint8_t* bytes) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes));
}

// The row's last pixels are done by one more block that ends at its end and overlaps
// the one before, which writes the same; before is how many pixels of the row lie
// before in, which that block may read and write.
template <Moves kMoves>
SSSE3 inline __attribute__((always_inline)) int ShiftBlocksOf4(const std::uint8_t* in,
                                                              std::uint8_t* out, int count,
                                                              int before, const Layout& layout,
                                                              const VectorPlan& plan) {
  const Shifts128 s = ShiftsOf(plan, layout.rest);
  const __m128i to_lanes = Constant(kToLanes);
  const __m128i swap = Constant(layout.bytes == 4 ? kSwap32 : kSwap16);
  const auto pixels = [&](const std::uint8_t* at) SSSE3 {
    return PixelsOf<kMoves>(_mm_shuffle_epi8(Load4(at), to_lanes), s);
  };
  const auto last_pixels = [&]() SSSE3 {
    return PixelsOf<kMoves>(
        _mm_shuffle_epi8(Load4(in + 3 * count - 16), Constant(kLastToLanes)), s);
  };
  int x = 0;
  if (layout.bytes == 4) {
    for (; x + 6 <= count; x += 4) {
      const __m128i v = pixels(in + 3 * x);
      Store16(out + 4 * x, plan.swap ? _mm_shuffle_epi8(v, swap) : v);
    }
    // Up to five are left: a fifth from the end needs the block before the last too.
    if (x < count && before + count >= 8) {
      if (x < count - 4) {
        const __m128i v = pixels(in + 3 * (count - 8));
        Store16(out + 4 * (count - 8), plan.swap ? _mm_shuffle_epi8(v, swap) : v);
      }
      const __m128i v = last_pixels();
      Store16(out + 4 * (count - 4), plan.swap ? _mm_shuffle_epi8(v, swap) : v);
      return count;
    }
  } else {
    for (; x + 10 <= count; x += 8) {
      const __m128i v = Narrow(pixels(in + 3 * x), pixels(in + 3 * x + 12));
      Store16(out + 2 * x, plan.swap ? _mm_shuffle_epi8(v, swap) : v);
    }
    // Up to nine are left: a ninth from the end needs the block before the last too.
    if (x < count && before + count >= 16) {
      if (x < count - 8) {
        const __m128i v = Narrow(pixels(in + 3 * (count - 16)), pixels(in + 3 * (count - 12)));
        Store16(out + 2 * (count - 16), plan.swap ? _mm_shuffle_epi8(v, swap) : v);
      }
      const __m128i v = Narrow(pixels(in + 3 * (count - 8)), last_pixels());
      Store16(out + 2 * (count - 8), plan.swap ? _mm_shuffle_epi8(v, swap) : v);
      return count;
    }
  }
  return x;
}

// Inlined into the AVX2 kernel too, so that its tail is in the same encoding: mixing in
// SSE code stalls the vector unit at each change.
SSSE3 inline __attribute__((always_inline)) int ConvertBlocksOf4(const std::uint8_t* in,
                                                                std::uint8_t* out, int count,
                                                                int before, const Layout& layout,
                                                                const VectorPlan& plan) {
  if (plan.kind == VectorPlan::kShift) {
    switch (plan.moves) {
      case VectorPlan::kMultiplies:
        return ShiftBlocksOf4<VectorPlan::kMultiplies>(in, out, count, before, layout, plan);
      case VectorPlan::kRightShifts:
        return ShiftBlocksOf4<VectorPlan::kRightShifts>(in, out, count, before, layout, plan);
      case VectorPlan::kAnyShifts:
        break;
    }
    return ShiftBlocksOf4<VectorPlan::kAnyShifts>(in, out, count, before, layout, plan);
  }
  // Three-byte pixels store sixteen bytes for twelve too; the next block or the scalar
  // row writes the four after them, so they have no last block.
  const __m128i shuffle = Constant(plan.shuffle);
  const __m128i rest = Constant(plan.rest);
  int x = 0;
  for (; x + 6 <= count; x += 4) {
    Store16(out + layout.bytes * x,
            _mm_or_si128(_mm_shuffle_epi8(Load4(in + 3 * x), shuffle), rest));
  }
  if (layout.bytes == 4 && x < count && before + count >= 8) {
    if (x < count - 4) {
      Store16(out + 4 * (count - 8),
              _mm_or_si128(_mm_shuffle_epi8(Load4(in + 3 * (count - 8)), shuffle), rest));
    }
    Store16(out + 4 * (count - 4),
            _mm_or_si128(
                _mm_shuffle_epi8(Load4(in + 3 * count - 16), Constant(plan.last_shuffle)), rest));
    return count;
  }
  return x;
}

SSSE3 int ConvertRowSsse3(const std::uint8_t* in, std::uint8_t* out, int count,
                          const Layout& layout, const VectorPlan& plan) {
  return ConvertBlocksOf4(in, out, count, 0, layout, plan);
}

#define AVX2 __attribute__((target("avx2")))

struct Shifts256 {
  __m128i right[3], left[3], ends_shift;
  __m256i field[3], rest, ends, factors;
};

// Eight pixels: two blocks of four, one in each 128-bit lane, as the byte shuffles work
// within lanes.
AVX2 inline __m256i Load8(const std::uint8_t* at) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 12)), 1);
}

template <Moves kMoves>
AVX2 inline __m256i ChannelOf(__m256i lanes, const Shifts256& s, int c) {
  __m256i moved = _mm256_srl_epi32(lanes, s.right[c]);
  if constexpr (kMoves == VectorPlan::kAnyShifts) moved = _mm256_sll_epi32(moved, s.left[c]);
  return _mm256_and_si256(moved, s.field[c]);
}

template <Moves kMoves>
AVX2 inline __m256i PixelsOf(__m256i lanes, const Shifts256& s) {
  if constexpr (kMoves == VectorPlan::kMultiplies) {
    const __m256i ends = _mm256_srl_epi32(
        _mm256_madd_epi16(_mm256_and_si256(lanes, s.ends), s.factors), s.ends_shift);
    return _mm256_or_si256(_mm256_or_si256(s.rest, ends), ChannelOf<kMoves>(lanes, s, 1));
  }
  return _mm256_or_si256(
      _mm256_or_si256(s.rest, ChannelOf<kMoves>(lanes, s, 0)),
      _mm256_or_si256(ChannelOf<kMoves>(lanes, s, 1), ChannelOf<kMoves>(lanes, s, 2)));
}

AVX2 inline void Store32(std::uint8_t* at, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), v);
}

AVX2 inline __m256i Twice(const std::uint8_t* bytes) {
  return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(bytes)));
}


template <Moves kMoves>
AVX2 int ShiftBlocksOf8(const std::uint8_t* in, std::uint8_t* out, int count,
                        const Layout& layout, const VectorPlan& plan) {
  Shifts256 s;
  for (int c = 0; c < 3; ++c) {
    s.right[c] = _mm_cvtsi32_si128(plan.right[c]);
    s.left[c] = _mm_cvtsi32_si128(plan.left[c]);
    s.field[c] = _mm256_set1_epi32(static_cast<int>(plan.field[c]));
  }
  s.rest = _mm256_set1_epi32(static_cast<int>(layout.rest));
  s.ends = _mm256_set1_epi32(static_cast<int>(plan.ends));
  s.factors = _mm256_set1_epi32(static_cast<int>(plan.factors));
  s.ends_shift = _mm_cvtsi32_si128(plan.ends_shift);
  const __m256i to_lanes = Twice(kToLanes);
  const __m256i swap = Twice(layout.bytes == 4 ? kSwap32 : kSwap16);
  const auto pixels = [&](const std::uint8_t* at) AVX2 {
    return PixelsOf<kMoves>(_mm256_shuffle_epi8(Load8(at), to_lanes), s);
  };
  int x = 0;
  if (layout.bytes == 4) {
    for (; x + 10 <= count; x += 8) {
      const __m256i v = pixels(in + 3 * x);
      Store32(out + 4 * x, plan.swap ? _mm256_shuffle_epi8(v, swap) : v);
    }
  } else {
    for (; x + 18 <= count; x += 16) {
      // The pixels are below 65536, which unsigned packing keeps; packing works within
      // lanes, so the middle quarters change places after it.
      const __m256i v = _mm256_permute4x64_epi64(
          _mm256_packus_epi32(pixels(in + 3 * x), pixels(in + 3 * x + 24)), 0xD8);
      Store32(out + 2 * x, plan.swap ? _mm256_shuffle_epi8(v, swap) : v);
    }
  }
  return x;
}

AVX2 int ConvertRowAvx2(const std::uint8_t* in, std::uint8_t* out, int count,
                        const Layout& layout, const VectorPlan& plan) {
  int x = 0;
  // Three-byte pixels cannot be stored as two lanes at once: the narrower blocks do them.
  if (plan.kind == VectorPlan::kShuffle && layout.bytes == 4) {
    const __m256i shuffle = Twice(plan.shuffle);
    const __m256i rest = Twice(plan.rest);
    for (; x + 10 <= count; x += 8) {
      Store32(out + 4 * x, _mm256_or_si256(_mm256_shuffle_epi8(Load8(in + 3 * x), shuffle), rest));
    }
  } else if (plan.kind == VectorPlan::kShift) {
    switch (plan.moves) {
      case VectorPlan::kMultiplies:
        x = ShiftBlocksOf8<VectorPlan::kMultiplies>(in, out, count, layout, plan);
        break;
      case VectorPlan::kRightShifts:
        x = ShiftBlocksOf8<VectorPlan::kRightShifts>(in, out, count, layout, plan);
        break;
      case VectorPlan::kAnyShifts:
        x = ShiftBlocksOf8<VectorPlan::kAnyShifts>(in, out, count, layout, plan);
        break;
    }
  }
  return x + ConvertBlocksOf4(in + 3 * x, out + layout.bytes * x, count - x, x, layout, plan);
}

#undef SSSE3
#undef AVX2

#endif

void ConvertTrueColor(ConvertKernel kernel, const PixelRows& rows, int source_x, int source_y,
                      int width, int height, const Visual& visual, const Layout& layout,
                      XImage& image) {
  const ScalarRow scalar = ScalarRowFor(layout);
  const VectorPlan plan = kernel == ConvertKernel::kScalar ? VectorPlan{} : PlanFor(visual, layout);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = rows.first_row + (source_y + y) * rows.stride + 3 * source_x;
    auto* out = reinterpret_cast<std::uint8_t*>(image.data) +
                static_cast<std::ptrdiff_t>(y) * image.bytes_per_line;
    int done = 0;
    if (plan.kind == VectorPlan::kCopy) {
      std::memcpy(out, in, 3 * static_cast<std::size_t>(width));
      continue;
    }
#if defined(__SSE2__)
    if (plan.kind != VectorPlan::kNone) {
      done = kernel == ConvertKernel::kAvx2 ? ConvertRowAvx2(in, out, width, layout, plan)
                                            : ConvertRowSsse3(in, out, width, layout, plan);
    }
#endif
    scalar(in + 3 * done, out + layout.bytes * done, width - done, layout);
  }
}

ConvertKernel WidestConvertKernel() {
#if defined(__SSE2__)
  if (HasAvx2()) return ConvertKernel::kAvx2;
  if (HasSsse3()) return ConvertKernel::kSsse3;
#endif
  return ConvertKernel::kScalar;
}

// A colormap holds 256 cells at most on the visuals that get here, so a photograph
// would take them all with its first few hundred colours: every colour is rounded to
// a 6 x 6 x 6 cube first, whose cells are allocated as they are first needed.
constexpr int kLevels = 6;
constexpr int kCubeSize = kLevels * kLevels * kLevels;

int Level(std::uint8_t value) { return (value * (kLevels - 1) + 127) / 255; }

class Palette {
 public:
  Palette(Visual* visual, Colormap colormap) : visual_(visual), colormap_(colormap) {}

  unsigned long PixelFor(const std::uint8_t* bgr) {
    const int index = (Level(bgr[2]) * kLevels + Level(bgr[1])) * kLevels + Level(bgr[0]);
    if (!known_[index]) {
      pixels_[index] = Allocate(index);
      known_[index] = true;
    }
    return pixels_[index];
  }

 private:
  static unsigned short CubeValue(int level) {
    return static_cast<unsigned short>(level * 0xFFFF / (kLevels - 1));
  }

  unsigned long Allocate(int index) {
    XColor color{};
    color.red = CubeValue(index / (kLevels * kLevels));
    color.green = CubeValue(index / kLevels % kLevels);
    color.blue = CubeValue(index % kLevels);
    color.flags = DoRed | DoGreen | DoBlue;
    if (!full_ && XAllocColor(x11::State().x.display, colormap_, &color)) return color.pixel;
    // Another client has the cells: the nearest colour that is there will do.
    full_ = true;
    return Nearest(color);
  }

  unsigned long Nearest(const XColor& wanted) {
    if (cells_.empty()) {
      const int count = std::clamp(visual_->map_entries, 1, 256);
      cells_.resize(static_cast<std::size_t>(count));
      for (int i = 0; i < count; ++i) {
        cells_[static_cast<std::size_t>(i)].pixel = static_cast<unsigned long>(i);
      }
      XQueryColors(x11::State().x.display, colormap_, cells_.data(), count);
    }
    auto distance = [&wanted](const XColor& cell) {
      const long long r = (cell.red >> 8) - (wanted.red >> 8);
      const long long g = (cell.green >> 8) - (wanted.green >> 8);
      const long long b = (cell.blue >> 8) - (wanted.blue >> 8);
      return r * r + g * g + b * b;
    };
    return std::min_element(
               cells_.begin(), cells_.end(),
               [&](const XColor& a, const XColor& b) { return distance(a) < distance(b); })
        ->pixel;
  }

  Visual* visual_;
  Colormap colormap_;
  std::array<unsigned long, kCubeSize> pixels_{};
  std::array<bool, kCubeSize> known_{};
  bool full_ = false;
  std::vector<XColor> cells_;
};

}  // namespace

struct x11::Palettes {
  std::unordered_map<Colormap, Palette> by_colormap;
};

void x11::PalettesDeleter::operator()(Palettes* palettes) const { delete palettes; }

namespace {

Palette& PaletteFor(Visual* visual, Colormap colormap) {
  std::unique_ptr<x11::Palettes, x11::PalettesDeleter>& palettes = x11::State().palettes;
  if (!palettes) palettes.reset(new x11::Palettes);
  return palettes->by_colormap.try_emplace(colormap, visual, colormap).first->second;
}

void ConvertThroughColormap(const PixelRows& rows, int source_x, int source_y, int width,
                            int height, Visual* visual, Colormap colormap, XImage& image) {
  Palette& palette = PaletteFor(visual, colormap);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = rows.first_row + (source_y + y) * rows.stride + 3 * source_x;
    for (int x = 0; x < width; ++x, in += 3) XPutPixel(&image, x, y, palette.PixelFor(in));
  }
}

}  // namespace

unsigned long x11::ColormapPixel(Visual* visual, Colormap colormap, std::uint8_t red,
                                 std::uint8_t green, std::uint8_t blue) {
  const std::uint8_t bgr[3] = {blue, green, red};
  return PaletteFor(visual, colormap).PixelFor(bgr);
}

std::vector<x11::ConvertKernel> x11::AvailableConvertKernels() {
  std::vector<ConvertKernel> kernels{ConvertKernel::kScalar};
#if defined(__SSE2__)
  if (HasSsse3()) kernels.push_back(ConvertKernel::kSsse3);
  if (HasAvx2()) kernels.push_back(ConvertKernel::kAvx2);
#endif
  return kernels;
}

void x11::ConvertRowsWith(ConvertKernel kernel, const PixelRows& rows, int source_x, int source_y,
                          int width, int height, Visual* visual, Colormap colormap, XImage& image) {
  Layout layout;
  if (LayoutFor(*visual, image, layout)) {
    ConvertTrueColor(kernel, rows, source_x, source_y, width, height, *visual, layout, image);
  } else {
    ConvertThroughColormap(rows, source_x, source_y, width, height, visual, colormap, image);
  }
}

void x11::ConvertRows(const PixelRows& rows, int source_x, int source_y, int width, int height,
                      Visual* visual, Colormap colormap, XImage& image) {
  static const ConvertKernel widest = WidestConvertKernel();
  ConvertRowsWith(widest, rows, source_x, source_y, width, height, visual, colormap, image);
}

}  // namespace zendrel
