#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "scene/row_kernels.h"
#include "ui/bitmap.h"

namespace zendrel {
namespace {

// Every tail length and a few rows' widths. Each 24-bit row lies in storage of exactly
// its size and the read slack that bitmaps have past their pixels, and each 32-bit row in
// storage of its size and one pixel more, so that the sanitizer sees any byte read past
// the one or written past the other.
constexpr int kCounts[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 17, 31, 64, 141, 256};

// Sprite pixels of every kind: ground, other greys, black and white, colours, and
// pixels grey in two channels only.
std::vector<std::uint8_t> Sprite(int count) {
  std::vector<std::uint8_t> s(3 * static_cast<std::size_t>(count) + kBitmapReadSlack, 0xA5);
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
  std::vector<std::uint8_t> u(3 * static_cast<std::size_t>(count) + kBitmapReadSlack);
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

// The 24-bit rows' blend of count pixels of the sprite's ground.
void BlendGround(std::uint8_t* t, int count) {
  const std::vector<std::uint8_t> ground(3 * static_cast<std::size_t>(count), kGround);
  BlendRow(ground.data(), t, count);
}

std::string Kernel(Row32Kernel kernel) {
  return "kernel " + std::to_string(static_cast<int>(kernel));
}

// A row of one run is the 24-bit rows' work on a copy of the pixels under, widened.
TEST(RowsOf32Bits, AreTheRowsOf24BitsWidenedWithTheFourthByte) {
  for (Row32Kernel kernel : AvailableRow32Kernels()) {
    for (int count : kCounts) {
      for (std::uint8_t fourth : {0x00, 0xFF, 0x5A}) {
        const std::string what = Kernel(kernel) + ", " + std::to_string(count) +
                                 " pixels, fourth " + std::to_string(fourth);
        const std::vector<std::uint8_t> s = Sprite(count), u = Under(count);
        const auto compose = [&](RowRun run) {
          std::vector<std::uint8_t> t = Wide(count);
          ComposeRow32With(kernel, u.data(), t.data(), count, &run, 1, fourth);
          return t;
        };
        ExpectWidened(u, compose(RowRun{count, RowSource::kUnder}), count, fourth,
                      "widen, " + what);

        std::vector<std::uint8_t> ground = u;
        BlendGround(ground.data(), count);
        ExpectWidened(ground, compose(RowRun{count, RowSource::kGround}), count, fourth,
                      "ground, " + what);

        std::vector<std::uint8_t> blended = u;
        BlendRow(s.data(), blended.data(), count);
        ExpectWidened(blended, compose(RowRun{count, RowSource::kSprite, s.data()}), count, fourth,
                      "blend, " + what);
      }
    }
  }
}

// Runs of every kind meet in every order and at every offset within a block: short runs
// between long ones, runs shorter than a block in a row, empty runs, a last run shorter
// than a block, and a run that ends past the row. Each pixel is its own run's.
TEST(RowsOf32Bits, TakeEachPixelFromItsOwnRun) {
  using Lengths = std::vector<std::pair<int, RowSource>>;
  constexpr RowSource kU = RowSource::kUnder, kG = RowSource::kGround, kS = RowSource::kSprite;
  const std::vector<Lengths> rows = {
      {{1, kU}, {1, kG}, {1, kS}, {1, kG}, {1, kU}},
      {{14, kU}, {9, kG}, {100, kS}, {6, kG}, {13, kU}},
      {{0, kU}, {3, kG}, {0, kS}, {7, kG}, {0, kU}},
      {{7, kS}, {9, kU}, {8, kS}, {1, kG}, {2, kS}, {31, kU}},
      {{5, kG}, {3, kS}, {5, kU}, {11, kS}},
      {{17, kU}, {2, kS}},
      {{9, kS}, {1, kU}, {1000, kG}},  // its last run is cut at the row's end, 30 pixels
  };
  for (Row32Kernel kernel : AvailableRow32Kernels()) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      int count = 0;
      for (const auto& [length, source] : rows[i]) count += length;
      if (i + 1 == rows.size()) count = 30;
      const std::vector<std::uint8_t> s = Sprite(count), u = Under(count);
      std::vector<RowRun> runs;
      std::vector<std::uint8_t> expected = u;
      int from = 0;
      for (const auto& [length, source] : rows[i]) {
        const int end = from + length, to = std::min(end, count);
        runs.push_back(RowRun{end, source, source == kS ? s.data() + 3 * from : nullptr});
        if (to > from && source == kG) BlendGround(expected.data() + 3 * from, to - from);
        if (to > from && source == kS) {
          BlendRow(s.data() + 3 * from, expected.data() + 3 * from, to - from);
        }
        from = std::max(from, to);
      }
      std::vector<std::uint8_t> t = Wide(count);
      ComposeRow32With(kernel, u.data(), t.data(), count, runs.data(),
                       static_cast<int>(runs.size()), 0x5A);
      ExpectWidened(expected, t, count, 0x5A, Kernel(kernel) + ", row " + std::to_string(i));
    }
  }
}

}  // namespace
}  // namespace zendrel
