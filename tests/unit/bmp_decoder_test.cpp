/*
 * Builds small bitmap files in memory with MakeBmp, runs them through DecodeBmp and checks the
 * result. Three tests decode well-formed files: 24-bit rows in both directions, one-bit pixels
 * with a colour table, and RLE8 codes. They compare the pixel format, the colours and, for RLE8,
 * the raw palette indices. A parameterised test then goes through a table of broken files, made
 * from bad values or by damaging a valid file, and expects EInvalidGraphic for each.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "fixtures.h"
#include "scene/bmp_decoder.h"
#include "ui/exception.h"

namespace zendrel {
namespace {

using test::BmpLayout;
using test::Bytes;
using test::MakeBmp;

Bitmap Decode(const Bytes& file) { return DecodeBmp(file.data(), file.size()); }

const std::vector<Rgb> kTwoColours = {Rgb{0, 0, 0}, Rgb{255, 255, 255}};

TEST(BmpDecoder, ReadsTwentyFourBitBottomUpAndTopDown) {
  // Two rows of two pixels, each row padded to 8 bytes; BGR in the file.
  const Bytes rows = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
  // A positive height stores the bottom row first, so the file's second row, 7 to 12, becomes y 0
  // and its last three bytes give Rgb{12, 11, 10} at x 1.
  const Bitmap bottom_up = Decode(MakeBmp({2, 2, 24, 0, {}, rows}));
  EXPECT_EQ(bottom_up.Format(), PixelFormat::pf24bit);
  EXPECT_EQ(bottom_up.Pixel(0, 1), (Rgb{3, 2, 1}));  // the file's first row is the bottom
  EXPECT_EQ(bottom_up.Pixel(1, 0), (Rgb{12, 11, 10}));
  // Height -2 still means two rows, but stored top first, so the same bytes land with y swapped.
  const Bitmap top_down = Decode(MakeBmp({2, -2, 24, 0, {}, rows}));
  EXPECT_EQ(top_down.Pixel(0, 0), (Rgb{3, 2, 1}));
  EXPECT_EQ(top_down.Pixel(1, 1), (Rgb{12, 11, 10}));
}

TEST(BmpDecoder, ReadsOneBitThroughItsColourTable) {
  // 10 pixels a row: 1011000001, padded to 4 bytes.
  const Bytes row = {0b10110000, 0b01000000, 0, 0};
  // The highest bit of a byte is its leftmost pixel. Pixels 8 and 9 come from the top two bits of
  // the second byte, 01; the rest is padding.
  const Bitmap mask = Decode(MakeBmp({10, 1, 1, 0, kTwoColours, row}));
  EXPECT_EQ(mask.Format(), PixelFormat::pf1bit);
  const std::string expected = "#.##.....#";
  for (int x = 0; x < 10; ++x) {
    EXPECT_EQ(mask.Pixel(x, 0), expected[x] == '#' ? kTwoColours[1] : kTwoColours[0]) << x;
  }
}

TEST(BmpDecoder, ExpandsRle8RunsAbsoluteRunsAndDeltas) {
  const std::vector<Rgb> palette = {Rgb{0, 0, 0}, Rgb{10, 0, 0}, Rgb{20, 0, 0}, Rgb{30, 0, 0}};
  const Bytes codes = {
      3, 1,           // bottom row: three of index 1
      0, 3, 2, 3, 1, 0,  // then an absolute run 2 3 1, padded to even length
      0, 0,           // end of line
      0, 2, 1, 0,     // delta: one pixel to the right
      2, 3,           // two of index 3
      0, 1,           // end of bitmap
  };
  // The delta leaves the top row at x 1, so the run fills x 1 and 2 and x 3 to 5 stay unwritten.
  // The pad byte after the odd absolute run must be skipped, or the codes after it are read one
  // byte off.
  const Bitmap strip = Decode(MakeBmp({6, 2, 8, 1, palette, codes}));
  EXPECT_EQ(strip.Format(), PixelFormat::pf8bit);
  const int bottom[6] = {1, 1, 1, 2, 3, 1};
  const int top[6] = {0, 3, 3, 0, 0, 0};  // skipped pixels keep index 0
  for (int x = 0; x < 6; ++x) {
    EXPECT_EQ(strip.ScanLine(1)[x], bottom[x]) << x;
    EXPECT_EQ(strip.ScanLine(0)[x], top[x]) << x;
  }
  EXPECT_EQ(strip.Pixel(4, 1), palette[3]);
}

// The name becomes part of the test's name, so it must be unique and free of blanks.
struct Malformed {
  const char* name;
  std::function<Bytes()> make;
  friend std::ostream& operator<<(std::ostream& out, const Malformed& m) { return out << m.name; }
};

Bytes Valid24() { return MakeBmp({2, 2, 24, 0, {}, Bytes(16, 0)}); }
// With 54 header bytes and two 4-byte colours the codes start at byte 62, and the file is 66 bytes
// long.
Bytes ValidRle() { return MakeBmp({4, 1, 8, 1, kTwoColours, {4, 1, 0, 1}}); }
// Works on its own copy of the file; the index is not checked and must lie inside it.
Bytes With(Bytes file, std::size_t at, std::uint8_t value) {
  file[at] = value;
  return file;
}
// Size 30 ends inside the headers, 54 + 10 keeps ten of Valid24's sixteen pixel bytes, and 60 ends
// two bytes short of ValidRle's colour table.
Bytes Cut(Bytes file, std::size_t size) {
  file.resize(size);
  return file;
}

class BmpDecoderRejects : public ::testing::TestWithParam<Malformed> {};

// A decode that returns runs into FAIL, and an exception of another type escapes the catch, which
// also fails the test.
TEST_P(BmpDecoderRejects, WithAClearError) {
  const Bytes file = GetParam().make();
  try {
    Decode(file);
    FAIL() << "decoded";
  } catch (const EInvalidGraphic& error) {
    EXPECT_NE(std::string(error.what()).find("Bitmap image is not valid"), std::string::npos);
  }
}

// The RLE cases break one limit each: a run of 5 in a row of 4, a delta of 3 in a row of 2, an
// absolute run that promises 4 bytes and has 2. OffsetPastEnd changes the second byte of the pixel
// offset, so 62 becomes 4158 in a 66-byte file.
INSTANTIATE_TEST_SUITE_P(
    Cases, BmpDecoderRejects,
    ::testing::Values(
        Malformed{"Empty", [] { return Bytes{}; }},
        Malformed{"NoSignature", [] { return With(Valid24(), 0, 'X'); }},
        Malformed{"TruncatedHeader", [] { return Cut(Valid24(), 30); }},
        Malformed{"TruncatedPixels", [] { return Cut(Valid24(), 54 + 10); }},
        Malformed{"ZeroWidth", [] { return MakeBmp({0, 2, 24, 0, {}, Bytes(16, 0)}); }},
        Malformed{"NegativeWidth", [] { return MakeBmp({-2, 2, 24, 0, {}, Bytes(16, 0)}); }},
        Malformed{"ZeroHeight", [] { return MakeBmp({2, 0, 24, 0, {}, Bytes(16, 0)}); }},
        Malformed{"Huge", [] { return MakeBmp({1 << 15, 1 << 15, 8, 1, kTwoColours, {0, 1}}); }},
        Malformed{"TooWide", [] { return MakeBmp({100000, 1, 8, 1, kTwoColours, {0, 1}}); }},
        Malformed{"SixteenBits", [] { return MakeBmp({2, 2, 16, 0, {}, Bytes(16, 0)}); }},
        Malformed{"Rle4", [] { return MakeBmp({2, 2, 4, 2, kTwoColours, {0, 1}}); }},
        Malformed{"Rle8On24Bits", [] { return MakeBmp({2, 2, 24, 1, {}, {0, 1}}); }},
        Malformed{"TopDownRle", [] { return MakeBmp({4, -1, 8, 1, kTwoColours, {4, 1, 0, 1}}); }},
        Malformed{"ColourTablePastEnd", [] { return Cut(ValidRle(), 60); }},
        Malformed{"TooManyColours",
                  [] { return MakeBmp({2, 1, 1, 0, {{}, {}, {}}, {0, 0, 0, 0}}); }},
        Malformed{"OffsetPastEnd", [] { return With(ValidRle(), 11, 0x10); }},
        Malformed{"RunPastRowEnd", [] { return MakeBmp({4, 1, 8, 1, kTwoColours, {5, 1, 0, 1}}); }},
        Malformed{"AbsoluteRunPastRowEnd",
                  [] { return MakeBmp({2, 1, 8, 1, kTwoColours, {0, 3, 1, 1, 1, 0, 0, 1}}); }},
        Malformed{"RowPastTop", [] { return MakeBmp({2, 1, 8, 1, kTwoColours, {0, 0, 2, 1, 0, 1}}); }},
        Malformed{"DeltaPastEdge", [] { return MakeBmp({2, 1, 8, 1, kTwoColours, {0, 2, 3, 0, 0, 1}}); }},
        Malformed{"MissingEndOfBitmap", [] { return MakeBmp({4, 1, 8, 1, kTwoColours, {4, 1}}); }},
        Malformed{"TruncatedAbsoluteRun",
                  [] { return MakeBmp({4, 1, 8, 1, kTwoColours, {0, 4, 1, 1}}); }}),
    [](const ::testing::TestParamInfo<Malformed>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zendrel
