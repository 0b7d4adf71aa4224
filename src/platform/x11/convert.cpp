#include "platform/x11/convert.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/x11/x11_state.h"

namespace zendrel {

namespace {

using platform::PixelRows;

// A colour channel of a TrueColor pixel: (value >> down) << up.
struct Channel {
  int down = 0;
  int up = 0;
};

struct Channels {
  Channel red, green, blue;
  std::uint32_t rest = 0;  // the bits of the depth that no colour uses: alpha, set opaque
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

std::uint32_t Pack(const std::uint8_t* bgr, const Channels& c) {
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

template <int kBytes, bool kMsbFirst>
void ConvertTrueColor(const PixelRows& rows, int source_x, int source_y, int width, int height,
                      const Channels& channels, XImage& image) {
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = rows.first_row + (source_y + y) * rows.stride + 3 * source_x;
    auto* out = reinterpret_cast<std::uint8_t*>(image.data) +
                static_cast<std::ptrdiff_t>(y) * image.bytes_per_line;
    for (int x = 0; x < width; ++x, in += 3, out += kBytes) {
      Store<kBytes, kMsbFirst>(out, Pack(in, channels));
    }
  }
}

template <int kBytes>
void ConvertTrueColor(const PixelRows& rows, int source_x, int source_y, int width, int height,
                      const Channels& channels, XImage& image) {
  if (image.byte_order == MSBFirst) {
    ConvertTrueColor<kBytes, true>(rows, source_x, source_y, width, height, channels, image);
  } else {
    ConvertTrueColor<kBytes, false>(rows, source_x, source_y, width, height, channels, image);
  }
}

bool ConvertFast(const PixelRows& rows, int source_x, int source_y, int width, int height,
                 const Visual& visual, XImage& image) {
  Channels channels;
  if (visual.c_class != TrueColor || image.format != ZPixmap ||
      !ChannelFor(visual.red_mask, channels.red) ||
      !ChannelFor(visual.green_mask, channels.green) ||
      !ChannelFor(visual.blue_mask, channels.blue)) {
    return false;
  }
  const unsigned long colours = visual.red_mask | visual.green_mask | visual.blue_mask;
  const unsigned long depth_bits = image.depth >= 32 ? 0xFFFFFFFFul : (1ul << image.depth) - 1;
  channels.rest = static_cast<std::uint32_t>(depth_bits & ~colours);
  switch (image.bits_per_pixel) {
    case 32:
      ConvertTrueColor<4>(rows, source_x, source_y, width, height, channels, image);
      return true;
    case 24:
      ConvertTrueColor<3>(rows, source_x, source_y, width, height, channels, image);
      return true;
    case 16:
      ConvertTrueColor<2>(rows, source_x, source_y, width, height, channels, image);
      return true;
    default:
      return false;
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
    if (!full_ && XAllocColor(x11::g_x.display, colormap_, &color)) return color.pixel;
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
      XQueryColors(x11::g_x.display, colormap_, cells_.data(), count);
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

std::unordered_map<Colormap, Palette> g_palettes;

}  // namespace

void x11::ReleaseColormaps() { g_palettes.clear(); }

namespace {

Palette& PaletteFor(Visual* visual, Colormap colormap) {
  return g_palettes.try_emplace(colormap, visual, colormap).first->second;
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

void x11::ConvertRows(const PixelRows& rows, int source_x, int source_y, int width, int height,
                      Visual* visual, Colormap colormap, XImage& image) {
  if (!ConvertFast(rows, source_x, source_y, width, height, *visual, image)) {
    ConvertThroughColormap(rows, source_x, source_y, width, height, visual, colormap, image);
  }
}

}  // namespace zendrel
