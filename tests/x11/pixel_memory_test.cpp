#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/platform.h"
#include "ui/bitmap.h"

namespace zendrel {
namespace {

// Blocks small and large, with and without a last huge page that they mostly fill, hold
// every byte written to them and go back whole: a trim of the reservation that cut into
// a block would fault on its first or last byte.
TEST(PixelMemory, EveryBlockHoldsItsBytes) {
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  const std::size_t sizes[] = {0,          1,           4096,        kHugePage - 1, kHugePage,
                               kHugePage + 1, 2'419'560, 6'220'800, 3 * kHugePage};
  for (int round = 0; round < 3; ++round) {
    for (std::size_t bytes : sizes) {
      std::uint8_t* pixels = platform::AllocatePixels(bytes);
      ASSERT_NE(pixels, nullptr) << bytes;
      if (bytes > 0) {
        std::memset(pixels, 0xA5, bytes);
        EXPECT_EQ(pixels[0], 0xA5);
        EXPECT_EQ(pixels[bytes - 1], 0xA5);
      }
      platform::FreePixels(pixels, bytes);
    }
  }
}

// A screen-sized bitmap, copied and resized, keeps its pixels through the large blocks.
TEST(PixelMemory, ScreenSizedBitmapsCopyAndResizeThroughLargeBlocks) {
  Bitmap screen(1920, 1080);
  screen.ScanLine(1079)[3 * 1919] = 7;
  Bitmap copy = screen;
  EXPECT_EQ(copy.ScanLine(1079)[3 * 1919], 7);
  copy.SetSize(3840, 2160);
  EXPECT_EQ(copy.ScanLine(1079)[3 * 1919], 7);
  EXPECT_EQ(copy.ScanLine(2159)[3 * 3839], 0xFF);
  copy.SetSize(640, 480);
  EXPECT_EQ(copy.ScanLine(479)[3 * 639], 0xFF);
}

}  // namespace
}  // namespace zendrel
