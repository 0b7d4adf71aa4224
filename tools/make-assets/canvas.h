/*
 * Holds a picture as float colours while it is composed and rounds to bytes only in to_image.
 * Plain at() is unchecked, whereas blend ignores points outside the picture, so drawing may run
 * over the borders.
 */
#pragma once

#include "colour.h"
#include "raster.h"

#include <vector>

// Float working picture; avoids banding in the long sky gradients until the
// final conversion.
class Canvas {
public:
    Canvas(int width, int height)
        : width_(width)
        , height_(height)
        , pixels_(std::size_t(width) * height)
    {
    }

    int width() const { return width_; }
    int height() const { return height_; }
    Colour& at(int x, int y) { return pixels_[std::size_t(y) * width_ + x]; }
    const Colour& at(int x, int y) const { return pixels_[std::size_t(y) * width_ + x]; }

    // Coordinates outside repeat the nearest edge pixel, so x = -3 reads column 0; the canvas must
    // not be empty.
    Colour sample_clamped(int x, int y) const
    {
        return at(std::clamp(x, 0, width_ - 1), std::clamp(y, 0, height_ - 1));
    }

    // Alpha above 1 counts as 1. A channel of 100 blended towards 200 at 0.25 becomes 125.
    void blend(int x, int y, Colour c, float alpha)
    {
        if (x < 0 || y < 0 || x >= width_ || y >= height_ || alpha <= 0)
            return;
        Colour& p = at(x, y);
        p = mix(p, c, clamp01(alpha));
    }

    RgbImage to_image() const
    {
        RgbImage image(width_, height_);
        for (std::size_t i = 0; i < pixels_.size(); ++i)
            image.pixels[i] = to_rgb(pixels_[i]);
        return image;
    }

private:
    int width_;
    int height_;
    std::vector<Colour> pixels_;
};
