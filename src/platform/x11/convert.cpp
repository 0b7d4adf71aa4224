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

#include "platform/processor.h"
#include "platform/x11/x11_state.h"

namespace zendrel {

namespace {

using platform::PixelRows;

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

// One row the plain way, for every layout.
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

// Where a pixel value lands in memory.
void StoreAny(const Layout& layout, std::uint8_t* out, std::uint32_t pixel) {
  switch (layout.bytes) {
    case 4: return layout.msb_first ? Store<4, true>(out, pixel) : Store<4, false>(out, pixel);
    case 3: return layout.msb_first ? Store<3, true>(out, pixel) : Store<3, false>(out, pixel);
    default: return layout.msb_first ? Store<2, true>(out, pixel) : Store<2, false>(out, pixel);
  }
}

// Most screens take 32-bit pixels whose colours are whole bytes: four pixels are then one
// byte shuffle of their twelve bytes, and the bits that no colour uses. The shuffle is
// worked out once a call; none where the layout is another.
struct Shuffle {
  bool works = false;
  alignas(16) std::uint8_t from[16];  // the source byte of each byte, 0x80 for none
  alignas(16) std::uint8_t rest[16];
};

Shuffle ShuffleFor(const Visual& visual, const Layout& layout) {
  Shuffle shuffle;
  const unsigned long colours = visual.red_mask | visual.green_mask | visual.blue_mask;
  if (layout.bytes != 4 || colours >> 32 != 0) return shuffle;
  const Channel* channels[3] = {&layout.blue, &layout.green, &layout.red};
  for (const Channel* channel : channels) {
    if (channel->down != 0 || channel->up % 8 != 0) return shuffle;
  }
  std::memset(shuffle.from, 0x80, sizeof shuffle.from);
  for (int p = 0; p < 4; ++p) {
    for (int c = 0; c < 3; ++c) {
      std::uint8_t where[4] = {};
      StoreAny(layout, where, 0xFFu << channels[c]->up);
      for (int b = 0; b < 4; ++b) {
        if (where[b]) shuffle.from[4 * p + b] = static_cast<std::uint8_t>(3 * p + c);
      }
    }
    StoreAny(layout, shuffle.rest + 4 * p, layout.rest);
  }
  shuffle.works = true;
  return shuffle;
}

#if defined(__SSE2__)
using processor::HasSsse3;

// Returns how many pixels it did; the scalar row does the rest. A block reads sixteen
// bytes for the twelve it uses, so it stops while they lie in the row.
__attribute__((target("ssse3"))) int ShuffleRow(const std::uint8_t* in, std::uint8_t* out,
                                                int count, const Shuffle& shuffle) {
  const __m128i from = _mm_load_si128(reinterpret_cast<const __m128i*>(shuffle.from));
  const __m128i rest = _mm_load_si128(reinterpret_cast<const __m128i*>(shuffle.rest));
  int x = 0;
  for (; x + 6 <= count; x += 4) {
    const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x),
                     _mm_or_si128(_mm_shuffle_epi8(pixels, from), rest));
  }
  return x;
}
#endif

void ConvertTrueColor(bool vectors, const PixelRows& rows, int source_x, int source_y, int width,
                      int height, const Visual& visual, const Layout& layout, XImage& image) {
  const ScalarRow scalar = ScalarRowFor(layout);
  const Shuffle shuffle = vectors ? ShuffleFor(visual, layout) : Shuffle{};
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = rows.first_row + (source_y + y) * rows.stride + 3 * source_x;
    auto* out = reinterpret_cast<std::uint8_t*>(image.data) +
                static_cast<std::ptrdiff_t>(y) * image.bytes_per_line;
    int done = 0;
#if defined(__SSE2__)
    if (shuffle.works && HasSsse3()) done = ShuffleRow(in, out, width, shuffle);
#endif
    scalar(in + 3 * done, out + layout.bytes * done, width - done, layout);
  }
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

bool x11::TakesWidenedRows(Visual* visual, const XImage& image, std::uint8_t& fourth) {
  Layout layout;
  if (!visual || !LayoutFor(*visual, image, layout) || layout.bytes != 4) return false;
  // A pixel 0xXXRRGGBB, least significant byte first.
  const bool in_order = layout.blue.up == 0 && layout.green.up == 8 && layout.red.up == 16 &&
                        layout.blue.down == 0 && layout.green.down == 0 && layout.red.down == 0;
  if (layout.msb_first || !in_order || (layout.rest & 0x00FFFFFFu) != 0) return false;
  fourth = static_cast<std::uint8_t>(layout.rest >> 24);
  return true;
}

void x11::ConvertRowsWith(bool vectors, const PixelRows& rows, int source_x, int source_y,
                          int width, int height, Visual* visual, Colormap colormap, XImage& image) {
  Layout layout;
  if (LayoutFor(*visual, image, layout)) {
    ConvertTrueColor(vectors, rows, source_x, source_y, width, height, *visual, layout, image);
  } else {
    ConvertThroughColormap(rows, source_x, source_y, width, height, visual, colormap, image);
  }
}

void x11::ConvertRows(const PixelRows& rows, int source_x, int source_y, int width, int height,
                      Visual* visual, Colormap colormap, XImage& image) {
  ConvertRowsWith(true, rows, source_x, source_y, width, height, visual, colormap, image);
}

}  // namespace zendrel
