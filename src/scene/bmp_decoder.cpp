/*
 * Turns the bytes of a BMP file into a Bitmap or throws EInvalidGraphic. ReadHeader runs first and
 * checks the sizes and offsets that the later steps index with, so ReadPalette and the pixel
 * decoders use its Header without checking it again. How much pixel data is needed depends on the
 * compression, so each decoder checks that for itself. Neither decoder counts on what the new
 * bitmap holds beforehand.
 */
#include "scene/bmp_decoder.h"

#include <cstring>
#include <string>

#include "ui/exception.h"

namespace zendrel {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCompressionNone = 0;
constexpr std::uint32_t kCompressionRle8 = 1;

[[noreturn]] void Fail(const std::string& why) {
  throw EInvalidGraphic("Bitmap image is not valid: " + why);
}

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
// The low byte comes first, whatever the machine's own order. Each byte is widened before its
// shift, since a top byte of 0x80 or more would not fit a signed int once shifted by 24.
std::uint32_t U32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

struct Header {
  int width = 0;
  int height = 0;  // always positive here
  bool bottom_up = true;
  int bit_count = 0;
  std::uint32_t compression = 0;
  std::size_t pixel_offset = 0;
  std::size_t palette_offset = 0;
  std::size_t palette_entries = 0;
};

Header ReadHeader(const std::uint8_t* data, std::size_t size) {
  // The 4 extra bytes hold the information header's size, which must be read before the rest can
  // be checked.
  if (size < kFileHeaderSize + 4) Fail("file too short");
  if (data[0] != 'B' || data[1] != 'M') Fail("missing BM signature");
  Header h;
  h.pixel_offset = U32(data + 10);
  const std::uint32_t info_size = U32(data + kFileHeaderSize);
  // 40 bytes cover every field read below, the last of which ends at byte 36.
  if (info_size < 40 || info_size > 1024) Fail("unsupported information header");
  if (size < kFileHeaderSize + info_size) Fail("truncated information header");
  const std::uint8_t* info = data + kFileHeaderSize;

  const auto width = static_cast<std::int32_t>(U32(info + 4));
  const auto height = static_cast<std::int32_t>(U32(info + 8));
  if (U16(info + 12) != 1) Fail("plane count is not 1");
  h.bit_count = U16(info + 14);
  h.compression = U32(info + 16);
  const std::uint32_t colors_used = U32(info + 32);

  // INT32_MIN has no positive counterpart, so negating it below would overflow.
  if (width <= 0 || height == 0 || height == INT32_MIN) Fail("bad dimensions");
  h.width = width;
  // The sign of the height only tells the row order; it is kept here, and the height is made
  // positive for all later loops.
  h.bottom_up = height > 0;
  h.height = height > 0 ? height : -height;
  if (h.width > kMaxBitmapSide || h.height > kMaxBitmapSide ||
      static_cast<long long>(h.width) * h.height > kMaxPicturePixels) {
    Fail("picture too large");
  }

  if (h.bit_count != 1 && h.bit_count != 8 && h.bit_count != 24) Fail("unsupported bit depth");
  if (h.compression == kCompressionRle8) {
    if (h.bit_count != 8) Fail("RLE8 needs 8 bits per pixel");
    // DecodeRle8 places its rows from the bottom without looking at bottom_up, so it relies on
    // this check.
    if (!h.bottom_up) Fail("a compressed bitmap cannot be top-down");
  } else if (h.compression != kCompressionNone) {
    Fail("unsupported compression");
  }

  h.palette_offset = kFileHeaderSize + info_size;
  if (h.bit_count <= 8) {
    const std::size_t max_entries = std::size_t{1} << h.bit_count;
    // Zero stands for a full table, 256 entries at 8 bits. At 24 bits the count stays 0, and the
    // table takes no room below.
    h.palette_entries = colors_used == 0 ? max_entries : colors_used;
    if (h.palette_entries > max_entries) Fail("colour table too large");
  }
  const std::size_t palette_end = h.palette_offset + 4 * h.palette_entries;
  if (palette_end > size) Fail("truncated colour table");
  // Pixel data may start after a gap but not inside the table. The upper bound also keeps size -
  // pixel_offset from wrapping around in DecodeUncompressed.
  if (h.pixel_offset < palette_end || h.pixel_offset > size) Fail("bad pixel data offset");
  return h;
}

void ReadPalette(const Header& h, const std::uint8_t* data, Bitmap& bitmap) {
  Bitmap::Palette& palette = bitmap.Colors();
  // A file may list fewer colours than its pixels can index; the remaining entries get a defined
  // value.
  palette.fill(Rgb{});
  for (std::size_t i = 0; i < h.palette_entries; ++i) {
    const std::uint8_t* entry = data + h.palette_offset + 4 * i;
    // Entries are stored blue, green, red; the fourth byte is ignored.
    palette[i] = Rgb{entry[2], entry[1], entry[0]};
  }
}

void DecodeUncompressed(const Header& h, const std::uint8_t* data, std::size_t size,
                        Bitmap& bitmap) {
  // File rows are padded to 4 bytes: a 1-bit row 484 wide has 61 bytes of pixels in a stride of
  // 64.
  const std::size_t stride = ((static_cast<std::size_t>(h.width) * h.bit_count + 31) / 32) * 4;
  const std::size_t used = (static_cast<std::size_t>(h.width) * h.bit_count + 7) / 8;
  // The last row's padding may be missing; its pixels may not.
  if ((size - h.pixel_offset) < stride * (h.height - 1) + used) Fail("truncated pixel data");
  for (int row = 0; row < h.height; ++row) {
    const std::uint8_t* in = data + h.pixel_offset + stride * row;
    const int y = h.bottom_up ? h.height - 1 - row : row;
    std::memcpy(bitmap.ScanLine(y), in, used);
  }
  if (h.bit_count == 1 && h.width % 8 != 0) {
    // Bits past the right edge are not part of the picture.
    const auto pad = static_cast<std::uint8_t>(0xFF >> (h.width % 8));
    // The leftmost pixel is the highest bit, so the unused bits are the low ones: width 484 leaves
    // 4 over, pad is 0x0F, and those bits become 1.
    for (int y = 0; y < h.height; ++y) bitmap.ScanLine(y)[used - 1] |= pad;
  }
}

void DecodeRle8(const Header& h, const std::uint8_t* data, std::size_t size, Bitmap& bitmap) {
  // Pixels that the codes skip keep index 0.
  for (int y = 0; y < h.height; ++y) std::memset(bitmap.ScanLine(y), 0, h.width);
  const std::uint8_t* p = data + h.pixel_offset;
  const std::uint8_t* const end = data + size;
  int x = 0, row = 0;  // row counts from the bottom
  // Each write gets its address here, so none can leave the picture. The row may equal the height
  // after the last end of line, which fails only if more pixels follow.
  auto target = [&](int count) -> std::uint8_t* {
    if (row >= h.height || count > h.width - x) Fail("run outside the picture");
    return bitmap.ScanLine(h.height - 1 - row) + x;
  };
  for (;;) {
    if (end - p < 2) Fail("truncated RLE8 data");
    const int count = p[0], code = p[1];
    p += 2;
    // A count above zero repeats one index. A zero count makes the second byte a code: 0 ends the
    // row, 1 ends the picture, 2 moves ahead, and 3 or more is that many literal indices.
    if (count > 0) {
      std::memset(target(count), code, count);
      x += count;
    } else if (code == 0) {
      x = 0;
      ++row;
    } else if (code == 1) {
      return;
    } else if (code == 2) {
      if (end - p < 2) Fail("truncated RLE8 delta");
      x += p[0];
      row += p[1];
      p += 2;
      // Standing just past the last column or row is allowed, as nothing is written there yet.
      if (x > h.width || row > h.height) Fail("delta outside the picture");
    } else {
      // Literal runs are padded to an even length: 3 indices take 4 bytes. Checking the padded
      // length keeps p from passing end.
      const std::size_t padded = (code + 1) & ~1;
      if (static_cast<std::size_t>(end - p) < padded) Fail("truncated RLE8 absolute run");
      std::memcpy(target(code), p, code);
      x += code;
      p += padded;
    }
  }
}

}  // namespace

Bitmap DecodeBmp(const std::uint8_t* data, std::size_t size) {
  const Header h = ReadHeader(data, size);
  // The format matches the file's bit depth, so rows can be copied as bytes without conversion.
  const PixelFormat format = h.bit_count == 1   ? PixelFormat::pf1bit
                             : h.bit_count == 8 ? PixelFormat::pf8bit
                                                : PixelFormat::pf24bit;
  Bitmap bitmap = Bitmap::ForOverwrite(h.width, h.height, format);
  if (h.bit_count <= 8) ReadPalette(h, data, bitmap);
  if (h.compression == kCompressionRle8) {
    DecodeRle8(h, data, size, bitmap);
  } else {
    DecodeUncompressed(h, data, size, bitmap);
  }
  return bitmap;
}

}  // namespace zendrel
