#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/bitmap.h"

namespace zendrel::test {

using Bytes = std::vector<std::uint8_t>;

// A BMP file with a 40-byte information header; pixel_data is stored as given.
struct BmpLayout {
  int width = 1;
  int height = 1;  // negative: top-down
  int bit_count = 24;
  std::uint32_t compression = 0;
  std::vector<Rgb> palette;
  Bytes pixel_data;
};
Bytes MakeBmp(const BmpLayout& layout);

// A 24-bit bitmap whose every pixel is colour.
Bitmap Filled(int width, int height, Rgb colour);
// Sets one pixel of a 24-bit bitmap.
void SetPixel(Bitmap& bitmap, int x, int y, Rgb colour);

// Compares two 24-bit bitmaps, naming the first differing pixel.
::testing::AssertionResult SamePixels(const Bitmap& a, const Bitmap& b);

// A left click at (x, y) of the window on top at that moment: the press at at_ms, the
// release 10 ms later.
void ScheduleClick(std::uint64_t at_ms, int x, int y);
// The centre of the info screen's "OK", in its client area.
constexpr int kInfoOkX = 160, kInfoOkY = 378;

// Sets the headless screen, resets the generator, builds the scene; frees it after.
class SceneTest : public ::testing::Test {
 protected:
  void SetUpSceneAt(int width, int height);
  void TearDown() override;
};

// A fresh machine for a whole run of the program: the headless platform and the
// application reset, the generator at its start, a temp folder of the test's own, the
// mouse at (300, 200).
class WholeRunTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The music file's path in the test's temp folder.
  std::string MusicFile() const { return temp_.string() + "/tmp.mid"; }

  std::filesystem::path temp_;
};

}  // namespace zendrel::test
