// GoogleTest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include "platform/x11/convert.h"

#include <X11/Xutil.h>

#include <bit>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace zendrel::x11 {
namespace {

// One TrueColor pixel layout to convert into. The masks place the channels in the pixel's value,
// and byte_order says how that value is laid out in memory. Depth may be less than bits_per_pixel,
// as with 18 bits of depth in a 32-bit pixel.
struct Format {
  // Also the suffix of the test's name, so it must be unique and hold only letters and digits, or
  // GoogleTest refuses it.
  std::string name;
  int bits_per_pixel;
  int depth;
  unsigned long red, green, blue;
  int byte_order;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Format's namespace;
// without it a failure would show the struct as raw bytes.
void PrintTo(const Format& f, std::ostream* os) { *os << f.name; }

// Every TrueColor layout the conversion takes, in both byte orders.
const Format kFormats[] = {
    {"Bgrx32Lsb", 32, 24, 0xFF0000, 0x00FF00, 0x0000FF, LSBFirst},
    {"Bgrx32Msb", 32, 24, 0xFF0000, 0x00FF00, 0x0000FF, MSBFirst},
    {"Argb32Lsb", 32, 32, 0xFF0000, 0x00FF00, 0x0000FF, LSBFirst},
    {"Argb32Msb", 32, 32, 0xFF0000, 0x00FF00, 0x0000FF, MSBFirst},
    {"Rgbx32Lsb", 32, 24, 0x0000FF, 0x00FF00, 0xFF0000, LSBFirst},
    {"Deep30Lsb", 32, 30, 0x3FF00000, 0x000FFC00, 0x000003FF, LSBFirst},
    {"Deep30Msb", 32, 30, 0x3FF00000, 0x000FFC00, 0x000003FF, MSBFirst},
    {"Six18In32Lsb", 32, 18, 0x3F000, 0x00FC0, 0x0003F, LSBFirst},
    {"Six18In32Msb", 32, 18, 0x3F000, 0x00FC0, 0x0003F, MSBFirst},
    {"Bgr24Lsb", 24, 24, 0xFF0000, 0x00FF00, 0x0000FF, LSBFirst},
    {"Bgr24Msb", 24, 24, 0xFF0000, 0x00FF00, 0x0000FF, MSBFirst},
    {"Rgb24Lsb", 24, 24, 0x0000FF, 0x00FF00, 0xFF0000, LSBFirst},
    {"Six18In24Lsb", 24, 18, 0x3F000, 0x00FC0, 0x0003F, LSBFirst},
    {"Rgb565Lsb", 16, 16, 0xF800, 0x07E0, 0x001F, LSBFirst},
    {"Rgb565Msb", 16, 16, 0xF800, 0x07E0, 0x001F, MSBFirst},
    {"Bgr565Lsb", 16, 16, 0x001F, 0x07E0, 0xF800, LSBFirst},
    {"Rgb555Lsb", 16, 15, 0x7C00, 0x03E0, 0x001F, LSBFirst},
    {"Rgb555Msb", 16, 15, 0x7C00, 0x03E0, 0x001F, MSBFirst},
    {"Rgb444Lsb", 16, 12, 0x0F00, 0x00F0, 0x000F, LSBFirst},
};

// A channel byte in its mask: its top bits when the mask is narrower, else the mask's
// top eight bits.
std::uint32_t Place(std::uint8_t value, unsigned long mask) {
  const int low = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  // For 0x07E0, low is 5 and bits is 6: 255 >> 2 is 63, and 63 << 5 fills the mask. A ten-bit mask
  // takes 255 << 2 = 1020, its two lowest bits staying zero rather than repeating the top ones.
  const std::uint32_t scaled = bits >= 8 ? static_cast<std::uint32_t>(value) << (bits - 8)
                                         : static_cast<std::uint32_t>(value) >> (8 - bits);
  return scaled << low;
}

// Works out the pixel's value independently of the code under test, from three source bytes in the
// order blue, green, red. Bits within the depth that belong to no channel are expected set: Argb32
// gets 0xFF on top, while at depth 24 the top byte stays zero.
std::uint32_t ExpectedPixel(const Format& f, const std::uint8_t* bgr) {
  const unsigned long colours = f.red | f.green | f.blue;
  // Shifting a 32-bit one by 32 is undefined, so depth 32 takes its full mask directly.
  const std::uint32_t depth_bits = f.depth >= 32 ? 0xFFFFFFFFu : (1u << f.depth) - 1;
  return (depth_bits & ~static_cast<std::uint32_t>(colours)) | Place(bgr[2], f.red) |
         Place(bgr[1], f.green) | Place(bgr[0], f.blue);
}

// The picture: pseudo-random bytes with black, white and each channel's ends among them.
std::vector<std::uint8_t> Picture(int width, int height, std::ptrdiff_t stride) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stride * height));
  // A fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::uint32_t seed = 12345;
  for (std::uint8_t& b : bytes) {
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat after a few steps, so the byte comes from bits 16 to
    // 23.
    b = static_cast<std::uint8_t>(seed >> 16);
  }
  const std::uint8_t ends[][3] = {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  for (int i = 0; i < 5 && i < width; ++i) {
    for (int c = 0; c < 3; ++c) bytes[static_cast<std::size_t>(3 * i + c)] = ends[i][c];
  }
  return bytes;
}

// Fills the output before the conversion. The test looks for it in the padding afterwards, which
// shows a store that ran past the end of a row.
constexpr std::uint8_t kUntouched = 0xA5;

struct Converted {
  std::vector<std::uint8_t> data;
  int bytes_per_line = 0;
};

// Runs one conversion into a buffer of its own, with the Visual and XImage filled in by hand, so
// no X server is needed. The image only borrows the buffer in out, which must not be resized after
// image.data is set.
Converted Convert(bool vectors, const Format& f, const std::vector<std::uint8_t>& picture,
                  std::ptrdiff_t stride, int source_x, int width, int height) {
  Visual visual{};
  visual.c_class = TrueColor;
  visual.red_mask = f.red;
  visual.green_mask = f.green;
  visual.blue_mask = f.blue;
  visual.bits_per_rgb = 8;
  Converted out;
  // Room past each row's pixels, which must stay as it was.
  out.bytes_per_line = (width * f.bits_per_pixel / 8 + 16 + 3) / 4 * 4;
  out.data.assign(static_cast<std::size_t>(out.bytes_per_line * height), kUntouched);
  XImage image{};
  image.width = width;
  image.height = height;
  image.format = ZPixmap;
  image.data = reinterpret_cast<char*>(out.data.data());
  image.byte_order = f.byte_order;
  image.bitmap_unit = 32;
  image.bitmap_bit_order = f.byte_order;
  image.bitmap_pad = 32;
  image.depth = f.depth;
  image.bytes_per_line = out.bytes_per_line;
  image.bits_per_pixel = f.bits_per_pixel;
  // The source rows are wider than the output by source_x, the pixels skipped at their start.
  const platform::PixelRows rows{picture.data(), stride, width + source_x, height};
  ConvertRowsWith(vectors, rows, source_x, 0, width, height, &visual, 0, image);
  return out;
}

class ConvertRowsTest : public testing::TestWithParam<Format> {};

// Widths below, at and past the vector block and its end, odd ones, and the sprite
// tile's; the source starts inside a row so that blocks begin at unaligned pixels.
TEST_P(ConvertRowsTest, WithAndWithoutVectorsEachPixelIsInTheImagesLayout) {
  const Format& f = GetParam();
  const int bytes = f.bits_per_pixel / 8;
  constexpr int kHeight = 3;
  constexpr int kSourceX = 5;
  // Both paths are held against ExpectedPixel rather than against each other, so a mistake they
  // share would show too.
  for (const bool vectors : {false, true}) {
    for (int width : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 17, 18, 19, 20, 25, 33, 34, 35, 63,
                      64, 65, 191}) {
      SCOPED_TRACE(std::string(vectors ? "vectors" : "scalar") + ", width " + std::to_string(width));
      // The extra byte keeps the stride from being the row's pixel bytes: at width 1 it is 19, not
      // 18, so rows found by width instead of stride would go wrong from the second one on.
      const std::ptrdiff_t stride = 3 * (width + kSourceX) + 1;
      const std::vector<std::uint8_t> picture = Picture(width + kSourceX, kHeight, stride);
      const Converted out = Convert(vectors, f, picture, stride, kSourceX, width, kHeight);
      for (int y = 0; y < kHeight; ++y) {
        const std::uint8_t* row = out.data.data() + y * out.bytes_per_line;
        for (int x = 0; x < width; ++x) {
          const std::uint32_t pixel =
              ExpectedPixel(f, picture.data() + y * stride + 3 * (kSourceX + x));
          for (int b = 0; b < bytes; ++b) {
            // Finds which byte of the value lies at offset b: for a 16-bit pixel, MSBFirst gives
            // shifts 8 then 0, and LSBFirst gives 0 then 8.
            const int shift = 8 * (f.byte_order == MSBFirst ? bytes - 1 - b : b);
            ASSERT_EQ(row[bytes * x + b], static_cast<std::uint8_t>(pixel >> shift))
                << "pixel " << x << " of row " << y << ", byte " << b;
          }
        }
        for (int b = bytes * width; b < out.bytes_per_line; ++b) {
          ASSERT_EQ(row[b], kUntouched) << "padding byte " << b << " of row " << y;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, ConvertRowsTest, testing::ValuesIn(kFormats),
                         [](const testing::TestParamInfo<Format>& info) { return info.param.name; });

}  // namespace
}  // namespace zendrel::x11
