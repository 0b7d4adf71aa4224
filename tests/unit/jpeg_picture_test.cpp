/*
 * Compares JpegPicture with a plain libjpeg decode of the same embedded picture, pixel by pixel,
 * and checks that unusable bytes raise EInvalidGraphic. ReferenceRgb() goes through libjpeg's
 * calls in their required order and returns packed rows, which the first test holds against the
 * scan lines of Image().
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include "fixtures.h"
#include "scene/assets.h"
#include "scene/jpeg_picture.h"
#include "ui/exception.h"

namespace zendrel {
namespace {

// The picture as libjpeg gives it with every decompression parameter at its default.
std::vector<std::uint8_t> ReferenceRgb(int& width, int& height) {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  // The standard handler exits the process on a fatal error, so a damaged picture would end the
  // whole test program here.
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, BackgroundData, static_cast<unsigned long>(BackgroundDataSize));
  jpeg_read_header(&info, TRUE);
  // Nothing is set between reading the header and this call, which keeps the defaults;
  // output_width and output_height are valid only after it.
  jpeg_start_decompress(&info);
  width = static_cast<int>(info.output_width);
  height = static_cast<int>(info.output_height);
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = rgb.data() + static_cast<std::size_t>(info.output_scanline) * width * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return rgb;
}

TEST(JpegPicture, ReadsTheSizeAtLoadAndDecodesLikeLibjpegDefaults) {
  JpegPicture picture;
  picture.LoadFromBytes(BackgroundData, BackgroundDataSize);
  EXPECT_EQ(picture.Width(), 1024);
  EXPECT_EQ(picture.Height(), 768);

  int width = 0, height = 0;
  const std::vector<std::uint8_t> rgb = ReferenceRgb(width, height);
  const Bitmap& image = picture.Image();
  ASSERT_EQ(image.Width(), width);
  ASSERT_EQ(image.Height(), height);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = image.ScanLine(y);
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* want = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
      // The bitmap stores blue first and the reference red first, hence the crossed indices.
      ASSERT_TRUE(row[3 * x] == want[2] && row[3 * x + 1] == want[1] && row[3 * x + 2] == want[0])
          << "pixel " << x << "," << y;
    }
  }
  EXPECT_EQ(&picture.Image(), &image);  // decoded once, kept
}

TEST(JpegPicture, RejectsBytesThatAreNoJpeg) {
  // Starts with a BMP signature instead of the FF D8 that opens a JPEG.
  const std::uint8_t garbage[] = {'B', 'M', 0, 0, 0, 0, 1, 2, 3};
  JpegPicture picture;
  EXPECT_THROW(picture.LoadFromBytes(garbage, sizeof garbage), EInvalidGraphic);
  EXPECT_THROW(DecodeJpeg(garbage, 0), EInvalidGraphic);
}

}  // namespace
}  // namespace zendrel
