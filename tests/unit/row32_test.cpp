#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "scene/row_kernels.h"

namespace zendrel {
namespace {

// Every tail length and a few rows' widths, each row in storage of exactly its size so
// that the sanitizer sees any byte read or written past it.
constexpr int kCounts[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 17, 31, 64, 141, 256};

// Sprite pixels of every kind: ground, other greys, black and white, colours, and
// pixels grey in two channels only.
std::vector<std::uint8_t> Sprite(int count) {
  std::vector<std::uint8_t> s(3 * static_cast<std::size_t>(count));
  for (int j = 0; j < count; ++j) {
    std::uint8_t* p = &s[3 * static_cast<std::size_t>(j)];
    const auto v = static_cast<std::uint8_t>(j * 37 + 5);
    switch (j % 6) {
      case 0: p[0] = p[1] = p[2] = kGround; break;
      case 1: p[0] = p[1] = p[2] = v; break;
      case 2: p[0] = p[1] = v; p[2] = static_cast<std::uint8_t>(v + 1); break;
      case 3: p[0] = v; p[1] = p[2] = static_cast<std::uint8_t>(v ^ 0x40); break;
      case 4: p[0] = p[1] = p[2] = static_cast<std::uint8_t>(j % 12 == 4 ? 0 : 255); break;
      default: p[0] = v; p[1] = static_cast<std::uint8_t>(v * 3); p[2] = static_cast<std::uint8_t>(v + 90);
    }
  }
  return s;
}

// Pixels under the sprite, and 32-bit rows that start as a pattern, with one pixel past
// the count that nothing may touch.
std::vector<std::uint8_t> Under(int count) {
  std::vector<std::uint8_t> u(3 * static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < u.size(); ++i) u[i] = static_cast<std::uint8_t>(i * 53 + 7);
  if (count > 3) u[0] = u[1] = u[2] = 0;  // stays 0 under ground
  return u;
}

std::vector<std::uint8_t> Wide(int count) {
  std::vector<std::uint8_t> t(4 * static_cast<std::size_t>(count + 1));
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<std::uint8_t>(i * 29 + 3);
  return t;
}

// The 32-bit row holds the 24-bit row's pixels with the fourth byte, and the pixel past
// them as it was.
void ExpectWidened(const std::vector<std::uint8_t>& narrow, const std::vector<std::uint8_t>& wide,
                   int count, std::uint8_t fourth, const std::string& what) {
  const std::vector<std::uint8_t> untouched = Wide(count);
  for (int j = 0; j <= count; ++j) {
    for (int c = 0; c < 4; ++c) {
      const std::uint8_t want = j == count ? untouched[4 * j + c]
                                : c == 3   ? fourth
                                           : narrow[3 * j + c];
      ASSERT_EQ(want, wide[4 * j + c]) << what << ": pixel " << j << " byte " << c;
    }
  }
}

// Each is the 24-bit rows' work on a copy of the pixels under, widened.
TEST(RowsOf32Bits, AreTheRowsOf24BitsWidenedWithTheFourthByte) {
  for (Row32Kernel kernel : AvailableRow32Kernels()) {
    for (int count : kCounts) {
      for (std::uint8_t fourth : {0x00, 0xFF, 0x5A}) {
        const std::string what = "kernel " + std::to_string(static_cast<int>(kernel)) + ", " +
                                 std::to_string(count) + " pixels, fourth " +
                                 std::to_string(fourth);
        const std::vector<std::uint8_t> s = Sprite(count), u = Under(count);

        std::vector<std::uint8_t> t = Wide(count);
        WidenRowWith(kernel, u.data(), t.data(), count, fourth);
        ExpectWidened(u, t, count, fourth, "widen, " + what);

        std::vector<std::uint8_t> ground = u;
        BlendGroundRow(ground.data(), count);
        t = Wide(count);
        WidenGroundRowWith(kernel, u.data(), t.data(), count, fourth);
        ExpectWidened(ground, t, count, fourth, "ground, " + what);

        std::vector<std::uint8_t> blended = u;
        BlendRow(s.data(), blended.data(), count);
        t = Wide(count);
        WidenBlendRowWith(kernel, s.data(), u.data(), t.data(), count, fourth);
        ExpectWidened(blended, t, count, fourth, "blend, " + what);
      }
    }
  }
}

}  // namespace
}  // namespace zendrel
