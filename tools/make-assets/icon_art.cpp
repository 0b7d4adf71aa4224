/*
 * Shrinks the background and one sprite frame into small square icons. make_icon_images picks the
 * frame and its bounding box once, then draw_icon renders each size straight from the full-size
 * pictures, so no icon is scaled from another. is_ground decides what counts as figure for both
 * the frame choice and the box. The box is in coordinates of the whole strip, which lets draw_icon
 * read sprite pixels without knowing the frame number.
 */
#include "icon_art.h"

#include "asset_formats.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// Samples per pixel along each axis when a picture is shrunk to an icon.
constexpr int samples = 8;
// The share of the icon's side that the dragon spans.
constexpr double dragon_span = 0.92;

struct Box {
    int left, top, right, bottom; // right and bottom exclusive
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

bool is_ground(Rgb c) { return c.is_grey() && c.r == formats::sprite_ground; }

Rgb sprite_pixel(const IndexedImage& sprites, int x, int y)
{
    return sprites.palette[sprites.indices[std::size_t(y) * sprites.width + x]];
}

// The frame that covers the most pixels: the one with the wings spread widest.
int widest_frame(const IndexedImage& sprites)
{
    int best = 0;
    // Starting at -1 lets frame 0 win even if every frame is empty, which figure_box then reports;
    // on a tie the earlier frame stays.
    long best_count = -1;
    for (int k = 0; k < formats::frame_count; ++k) {
        long count = 0;
        for (int y = 0; y < sprites.height; ++y)
            for (int x = 0; x < formats::frame_width; ++x)
                count += !is_ground(sprite_pixel(sprites, k * formats::frame_width + x, y));
        if (count > best_count) {
            best = k;
            best_count = count;
        }
    }
    return best;
}

Box figure_box(const IndexedImage& sprites, int frame)
{
    const int left = frame * formats::frame_width;
    // Starts inside out so that the first figure pixel sets all four edges; if none is found,
    // right stays 0 and the check below throws.
    Box box{formats::frame_width, sprites.height, 0, 0};
    for (int y = 0; y < sprites.height; ++y)
        for (int x = 0; x < formats::frame_width; ++x)
            if (!is_ground(sprite_pixel(sprites, left + x, y)))
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                    std::max(box.bottom, y + 1)};
    if (box.right <= box.left)
        throw std::runtime_error("the sprite strip has an empty frame");
    return {box.left + left, box.top, box.right + left, box.bottom};
}

// One icon: every pixel is the mean of samples x samples points, each the picture's
// nearest pixel with the sprite's nearest pixel laid over it.
RgbImage draw_icon(const RgbImage& background, const IndexedImage& sprites, Box figure, int size)
{
    // The largest square that fits, centred across and taken from the bottom edge: 800 x 600 gives
    // side 600, left 100, top 0.
    const int square = std::min(background.width, background.height);
    const int square_left = (background.width - square) / 2;
    const int square_top = background.height - square;
    // Icon pixels per sprite pixel, set by the longer side: a 100 x 60 figure at size 32 gets 0.92
    // * 32 / 100 = 0.2944, so it spans 29.44 pixels with a margin of 1.28 left and right.
    const double figure_scale = dragon_span * size / std::max(figure.width(), figure.height());
    const double figure_left = (size - figure.width() * figure_scale) / 2;
    const double figure_top = (size - figure.height() * figure_scale) / 2;

    RgbImage icon(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double sum[3] = {0, 0, 0};
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx) {
                    const double px = x + (sx + 0.5) / samples;
                    const double py = y + (sy + 0.5) / samples;
                    Rgb c = background.at(square_left + std::min(square - 1, int(px * square / size)),
                        square_top + std::min(square - 1, int(py * square / size)));
                    const double fx = (px - figure_left) / figure_scale;
                    const double fy = (py - figure_top) / figure_scale;
                    // The sign is tested before the cast because int() rounds towards zero and
                    // would turn -0.5 into column 0.
                    if (fx >= 0 && fy >= 0 && fx < figure.width() && fy < figure.height()) {
                        Rgb s = sprite_pixel(sprites, figure.left + int(fx), figure.top + int(fy));
                        // Grey multiplies the picture: 200 under grey 128 becomes 200 * 128 / 255
                        // = 100.
                        if (!s.is_grey())
                            c = s;
                        else
                            c = {std::uint8_t(c.r * s.r / 255), std::uint8_t(c.g * s.r / 255),
                                std::uint8_t(c.b * s.r / 255)};
                    }
                    sum[0] += c.r;
                    sum[1] += c.g;
                    sum[2] += c.b;
                }
            const double n = samples * samples;
            icon.at(x, y) = {std::uint8_t(std::lround(sum[0] / n)), std::uint8_t(std::lround(sum[1] / n)),
                std::uint8_t(std::lround(sum[2] / n))};
        }
    return icon;
}

} // namespace

std::vector<RgbImage> make_icon_images(const RgbImage& background, const IndexedImage& sprites,
    const std::vector<int>& sizes)
{
    const Box figure = figure_box(sprites, widest_frame(sprites));
    std::vector<RgbImage> icons;
    for (int size : sizes)
        icons.push_back(draw_icon(background, sprites, figure, size));
    return icons;
}
