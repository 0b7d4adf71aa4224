/*
 * Encodes images as BMP files in memory, in three forms: 8-bit run-length, 1-bit and 24-bit. Each
 * encoder starts the headers with zero sizes, appends any palette, notes where the pixels begin,
 * writes the rows bottom to top and lastly patches the sizes in. The palette must be complete
 * before the offset is taken, as the header has already promised its length.
 */
#include "bmp_writer.h"

#include "byte_io.h"

#include <cstddef>

namespace {

constexpr std::uint32_t file_header_size = 14;
constexpr std::uint32_t info_header_size = 40;
constexpr std::uint32_t pixels_per_metre = 2835; // 72 dpi
constexpr std::uint32_t bi_rgb = 0;
constexpr std::uint32_t bi_rle8 = 1;

struct InfoFields {
    int width;
    int height;
    std::uint32_t bit_count;
    std::uint32_t compression;
    std::uint32_t colours_used;
};

// Writes both headers; the caller appends palette and pixels and then
// patches the sizes with finish_headers().
std::vector<std::uint8_t> start_headers(const InfoFields& info)
{
    std::vector<std::uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    put_le32(out, 0); // bfSize, patched later
    put_le32(out, 0); // reserved
    // Where the pixels start: 14 + 40 + 4 * 256 = 1078 for the 8-bit form, 62 with two colours and
    // 54 with none.
    put_le32(out, file_header_size + info_header_size + 4 * info.colours_used);

    put_le32(out, info_header_size);
    put_le32(out, std::uint32_t(info.width));
    put_le32(out, std::uint32_t(info.height)); // positive: bottom-up
    put_le16(out, 1);
    put_le16(out, info.bit_count);
    put_le32(out, info.compression);
    put_le32(out, 0); // biSizeImage, patched later
    put_le32(out, pixels_per_metre);
    put_le32(out, pixels_per_metre);
    put_le32(out, info.colours_used);
    put_le32(out, 0);
    return out;
}

void finish_headers(std::vector<std::uint8_t>& out, std::size_t pixel_offset)
{
    // The file size sits at byte 2; the pixel data size sits 20 bytes into the info header, at 14
    // + 20 = 34.
    set_le32(out, 2, std::uint32_t(out.size()));
    set_le32(out, 34, std::uint32_t(out.size() - pixel_offset));
}

void put_colour(std::vector<std::uint8_t>& out, Rgb c)
{
    out.push_back(c.b);
    out.push_back(c.g);
    out.push_back(c.r);
    out.push_back(0);
}

void pad_row(std::vector<std::uint8_t>& out, std::size_t row_start)
{
    // Counted from the row's start, not the file's, because the pixels may begin at an offset such
    // as 54 that is no multiple of 4. Three 24-bit pixels take 9 bytes and get 3 zeros.
    while ((out.size() - row_start) % 4 != 0)
        out.push_back(0);
}

// Runs of three or more equal indices are worth an encoded run; anything
// shorter goes into an absolute run (which must hold at least three indices).
void encode_rle8_row(std::vector<std::uint8_t>& out, const std::uint8_t* row, int width)
{
    auto run_length = [&](int at) {
        // Stops at 255, the most a one-byte count can hold; a longer run continues as another one.
        int n = 1;
        while (at + n < width && n < 255 && row[at + n] == row[at])
            ++n;
        return n;
    };

    int x = 0;
    while (x < width) {
        int run = run_length(x);
        if (run >= 3) {
            out.push_back(std::uint8_t(run));
            out.push_back(row[x]);
            x += run;
            continue;
        }
        int literal_end = x;
        // No run of three starts at x, so this takes at least one pixel and the outer loop moves
        // on.
        while (literal_end < width && literal_end - x < 255 && run_length(literal_end) < 3)
            ++literal_end;
        int count = literal_end - x;
        // After a zero byte, counts 0 to 2 are escape codes, so one or two pixels go out as runs
        // of one: 5 5 7 7 7 becomes 1 5, 1 5, 3 7.
        if (count < 3) {
            for (int i = 0; i < count; ++i) {
                out.push_back(1);
                out.push_back(row[x + i]);
            }
        } else {
            out.push_back(0);
            out.push_back(std::uint8_t(count));
            out.insert(out.end(), row + x, row + literal_end);
            // Absolute runs must fill whole 16-bit words, so three pixels get a zero after them.
            if (count % 2 != 0)
                out.push_back(0);
        }
        x = literal_end;
    }
}

} // namespace

std::vector<std::uint8_t> encode_bmp_rle8(const IndexedImage& image)
{
    auto out = start_headers({image.width, image.height, 8, bi_rle8, 256});
    for (Rgb c : image.palette)
        put_colour(out, c);
    std::size_t pixel_offset = out.size();
    for (int y = image.height - 1; y >= 0; --y) {
        encode_rle8_row(out, &image.indices[std::size_t(y) * image.width], image.width);
        out.push_back(0);
        out.push_back(y == 0 ? 1 : 0); // end of bitmap after the top row, else end of line
    }
    finish_headers(out, pixel_offset);
    return out;
}

std::vector<std::uint8_t> encode_bmp_mono(const MonoImage& image)
{
    auto out = start_headers({image.width, image.height, 1, bi_rgb, 2});
    put_colour(out, {0, 0, 0});
    put_colour(out, {255, 255, 255});
    std::size_t pixel_offset = out.size();
    for (int y = image.height - 1; y >= 0; --y) {
        std::size_t row_start = out.size();
        const std::uint8_t* row = &image.bits[std::size_t(y) * image.width];
        // The leftmost pixel takes the highest bit. A row of 10 pixels needs two bytes, the second
        // using only its top two bits, and then two bytes of padding.
        for (int x = 0; x < image.width; x += 8) {
            std::uint8_t byte = 0;
            for (int bit = 0; bit < 8 && x + bit < image.width; ++bit)
                if (row[x + bit])
                    byte |= std::uint8_t(0x80 >> bit);
            out.push_back(byte);
        }
        pad_row(out, row_start);
    }
    finish_headers(out, pixel_offset);
    return out;
}

std::vector<std::uint8_t> encode_bmp_rgb24(const RgbImage& image)
{
    auto out = start_headers({image.width, image.height, 24, bi_rgb, 0});
    std::size_t pixel_offset = out.size();
    for (int y = image.height - 1; y >= 0; --y) {
        std::size_t row_start = out.size();
        for (int x = 0; x < image.width; ++x) {
            Rgb c = image.at(x, y);
            out.push_back(c.b);
            out.push_back(c.g);
            out.push_back(c.r);
        }
        pad_row(out, row_start);
    }
    finish_headers(out, pixel_offset);
    return out;
}
