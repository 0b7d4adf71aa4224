/*
 * Builds an .ico file in memory as a directory followed by the images it points at. encode_ico
 * goes over the same list twice: the first pass checks the sizes and writes entries with computed
 * lengths and offsets, the second appends the pixel data through put_image. Both passes must keep
 * the same order, and put_image must write exactly as many bytes as image_size promises, or the
 * later offsets point at the wrong place.
 */
#include "ico_writer.h"

#include "byte_io.h"

#include <stdexcept>

namespace {

constexpr std::uint32_t directory_size = 6;
constexpr std::uint32_t entry_size = 16;
constexpr std::uint32_t info_header_size = 40;

// One bit per pixel, each row padded to 32 bits: width 48 gives 79 / 32 = 2 words, so 8 bytes.
std::uint32_t mask_stride(int width) { return std::uint32_t((width + 31) / 32 * 4); }

std::uint32_t image_size(const RgbImage& image)
{
    return info_header_size + std::uint32_t(image.width * image.height * 4)
        + mask_stride(image.width) * std::uint32_t(image.height);
}

void put_image(std::vector<std::uint8_t>& out, const RgbImage& image)
{
    put_le32(out, info_header_size);
    put_le32(out, std::uint32_t(image.width));
    put_le32(out, std::uint32_t(2 * image.height)); // the colour rows and the mask rows
    put_le16(out, 1);
    put_le16(out, 32);
    put_le32(out, 0); // BI_RGB
    put_le32(out, image_size(image) - info_header_size);
    for (int i = 0; i < 4; ++i)
        put_le32(out, 0); // resolution and palette: unused in icons
    // Rows need no padding, since four bytes per pixel already end on a 32-bit boundary.
    for (int y = image.height - 1; y >= 0; --y)
        for (int x = 0; x < image.width; ++x) {
            Rgb c = image.at(x, y);
            out.push_back(c.b);
            out.push_back(c.g);
            out.push_back(c.r);
            out.push_back(255);
        }
    out.insert(out.end(), std::size_t(mask_stride(image.width)) * std::size_t(image.height), 0);
}

} // namespace

std::vector<std::uint8_t> encode_ico(const std::vector<RgbImage>& images)
{
    if (images.empty())
        throw std::runtime_error("an icon needs at least one image");
    std::vector<std::uint8_t> out;
    put_le16(out, 0);
    put_le16(out, 1); // icon, not cursor
    put_le16(out, std::uint32_t(images.size()));
    // The first image starts right after the directory: with three images at 6 + 3 * 16 = 54.
    std::uint32_t offset = directory_size + entry_size * std::uint32_t(images.size());
    for (const RgbImage& image : images) {
        if (image.width != image.height || image.width < 1 || image.width > 256)
            throw std::runtime_error("icon images must be squares of 1 to 256 pixels");
        out.push_back(std::uint8_t(image.width % 256)); // 0 stands for 256
        out.push_back(std::uint8_t(image.height % 256));
        out.push_back(0); // no palette
        out.push_back(0);
        put_le16(out, 1);
        put_le16(out, 32);
        put_le32(out, image_size(image));
        put_le32(out, offset);
        offset += image_size(image);
    }
    for (const RgbImage& image : images)
        put_image(out, image);
    return out;
}
