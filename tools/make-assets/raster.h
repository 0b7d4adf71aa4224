#pragma once

#include <array>
#include <cstdint>
#include <vector>

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;

    bool operator==(const Rgb&) const = default;
    bool is_grey() const { return r == g && g == b; }
};

// Pixels are stored top-down, row-major, like cairo surfaces.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;

    RgbImage() = default;
    RgbImage(int w, int h, Rgb fill = {})
        : width(w)
        , height(h)
        , pixels(std::size_t(w) * h, fill)
    {
    }
    Rgb& at(int x, int y) { return pixels[std::size_t(y) * width + x]; }
    const Rgb& at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> indices;
    std::array<Rgb, 256> palette{};
};

// One bit per pixel, stored as 0/1 bytes for simplicity; the writer packs them.
struct MonoImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bits;
};
