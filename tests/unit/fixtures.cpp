/*
 * Builds test inputs and puts shared program state at a known start. BMP files are assembled from
 * a computed header plus the caller's raw pixel data, and 24-bit bitmaps are written straight into
 * their scan lines. Clicks are queued on the headless platform's clock, before the test enters the
 * loop that receives them. Both fixtures set RandSeed to 0, so the random draws that follow repeat
 * from run to run.
 */
#include "fixtures.h"

#include <cstring>
#include <string>

#include "dialogs/config_screen.h"
#include "platform/headless/headless.h"
#include "saver/saver_window.h"
#include "scene/random.h"
#include "scene/scene.h"
#include "ui/application.h"

namespace zendrel::test {

namespace {

// Little-endian; bits above the low 16 are dropped, so 0x12345 is stored as 45 23.
void Put16(Bytes& out, std::size_t at, std::uint32_t v) {
  out[at] = v & 0xFF;
  out[at + 1] = (v >> 8) & 0xFF;
}
void Put32(Bytes& out, std::size_t at, std::uint32_t v) {
  Put16(out, at, v & 0xFFFF);
  Put16(out, at + 2, v >> 16);
}

}  // namespace

Bytes MakeBmp(const BmpLayout& layout) {
  // 14 bytes of file header, 40 of information header, then 4 per palette entry: two colours put
  // the pixels at 62.
  const std::size_t pixel_offset = 54 + 4 * layout.palette.size();
  Bytes out(pixel_offset, 0);
  out[0] = 'B';
  out[1] = 'M';
  Put32(out, 2, static_cast<std::uint32_t>(pixel_offset + layout.pixel_data.size()));
  Put32(out, 10, static_cast<std::uint32_t>(pixel_offset));
  Put32(out, 14, 40);
  Put32(out, 18, static_cast<std::uint32_t>(layout.width));
  // A negative height keeps its two's complement bits, so -2 is stored as FE FF FF FF.
  Put32(out, 22, static_cast<std::uint32_t>(layout.height));
  Put16(out, 26, 1);
  Put16(out, 28, static_cast<std::uint32_t>(layout.bit_count));
  Put32(out, 30, layout.compression);
  Put32(out, 34, static_cast<std::uint32_t>(layout.pixel_data.size()));
  Put32(out, 46, static_cast<std::uint32_t>(layout.palette.size()));
  // Entries are stored blue, green, red; the fourth byte stays 0 from the vector's fill.
  for (std::size_t i = 0; i < layout.palette.size(); ++i) {
    out[54 + 4 * i] = layout.palette[i].b;
    out[55 + 4 * i] = layout.palette[i].g;
    out[56 + 4 * i] = layout.palette[i].r;
  }
  out.insert(out.end(), layout.pixel_data.begin(), layout.pixel_data.end());
  return out;
}

void SetPixel(Bitmap& bitmap, int x, int y, Rgb colour) {
  std::uint8_t* p = bitmap.ScanLine(y) + 3 * x;
  p[0] = colour.b;
  p[1] = colour.g;
  p[2] = colour.r;
}

Bitmap Filled(int width, int height, Rgb colour) {
  Bitmap bitmap(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) SetPixel(bitmap, x, y, colour);
  }
  return bitmap;
}

::testing::AssertionResult SamePixels(const Bitmap& a, const Bitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) {
    return ::testing::AssertionFailure() << "sizes differ: " << a.Width() << "x" << a.Height()
                                         << " vs " << b.Width() << "x" << b.Height();
  }
  // Raw rows can be compared at 3 bytes per pixel only when both bitmaps are 24-bit; otherwise
  // Pixel() decides.
  const bool both_24_bit =
      a.Format() == PixelFormat::pf24bit && b.Format() == PixelFormat::pf24bit;
  for (int y = 0; y < a.Height(); ++y) {
    // Rows that are the same byte for byte need no look at each pixel.
    const std::size_t row_bytes = 3 * static_cast<std::size_t>(a.Width());
    if (both_24_bit && std::memcmp(a.ScanLine(y), b.ScanLine(y), row_bytes) == 0) continue;
    for (int x = 0; x < a.Width(); ++x) {
      const Rgb p = a.Pixel(x, y), q = b.Pixel(x, y);
      if (!(p == q)) {
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") differs: (" << int(p.r) << "," << int(p.g)
               << "," << int(p.b) << ") vs (" << int(q.r) << "," << int(q.g) << "," << int(q.b)
               << ")";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

void ScheduleClick(std::uint64_t at_ms, int x, int y) {
  const std::intptr_t at = platform::MakePointParam(x, y);
  headless::Schedule(at_ms, platform::Message{0, platform::WM_LBUTTONDOWN, 0, at});
  headless::Schedule(at_ms + 10, platform::Message{0, platform::WM_LBUTTONUP, 0, at});
}

void SceneTest::SetUpSceneAt(int width, int height) {
  // Screen size and seed must be in place before SetUpScene runs. A derived fixture has to call
  // this method itself, while TearDown frees the scene without being asked.
  headless::SetScreenSize(width, height);
  RandSeed = 0;
  SetUpScene();
}

void SceneTest::TearDown() { FreeScene(); }

void WholeRunTest::SetUp() {
  headless::Reset();
  Application::Instance().Reset();
  RandSeed = 0;
  TestRun = false;
  SaverFormsCreated = false;
  const ::testing::UnitTest& tests = *::testing::UnitTest::GetInstance();
  // Suite and test name keep the folders of different tests apart, even when they run at once in
  // separate processes.
  temp_ = std::filesystem::temp_directory_path() /
          ("zendrel-test-" + std::to_string(tests.random_seed()) + "-" +
           tests.current_test_info()->test_suite_name() + "-" + tests.current_test_info()->name());
  std::filesystem::create_directories(temp_);
  headless::SetTempPath(temp_.string() + "/");
  headless::SetCursorPos(300, 200);
}

void WholeRunTest::TearDown() {
  Application::Instance().Reset();
  std::filesystem::remove_all(temp_);
}

}  // namespace zendrel::test
