/*
 * Renders the dragon at evenly spaced phases, then lays the frames side by side in one indexed
 * strip with a shared 256-entry palette. Pixels flagged in multiplies take an index from the grey
 * ramp in entries 0 to 63, and the rest take a quantised colour from entry 64 up. Every frame has
 * to be rendered before the palette is chosen, since the quantiser works on the coloured pixels of
 * all of them together.
 */
#include "sprite_art.h"

#include "asset_formats.h"
#include "dragon.h"
#include "palette.h"

#include <cmath>
#include <unordered_map>

namespace {

constexpr int grey_entries = 64;
constexpr int darkest_grey = 40;

std::vector<Rgb> grey_ramp()
{
    std::vector<Rgb> greys;
    for (int i = 0; i < grey_entries; ++i) {
        // Dividing by grey_entries - 1 makes both ends exact: entry 0 is sprite_ground and entry
        // 63 is 40.
        auto v = std::uint8_t(std::lround(
            formats::sprite_ground - double(formats::sprite_ground - darkest_grey) * i / (grey_entries - 1)));
        greys.push_back({v, v, v});
    }
    return greys;
}

// A quantised colour must never come out pure grey, or the saver would
// multiply with it instead of drawing it.
Rgb away_from_grey(Rgb c)
{
    // One step of blue is enough: (90, 90, 90) becomes (90, 90, 91), and white becomes (255, 255,
    // 254) because 255 cannot go up.
    if (c.is_grey())
        c.b = c.b < 255 ? std::uint8_t(c.b + 1) : std::uint8_t(c.b - 1);
    return c;
}

} // namespace

IndexedImage make_sprite_strip()
{
    const int w = formats::frame_width;
    const int h = formats::frame_height;
    std::vector<DragonFrame> frames;
    std::vector<Rgb> coloured;
    for (int k = 0; k < formats::frame_count; ++k) {
        frames.push_back(render_dragon(double(k) / formats::frame_count, w, h));
        const DragonFrame& f = frames.back();
        for (std::size_t i = 0; i < f.pixels.pixels.size(); ++i)
            if (!f.multiplies[i])
                coloured.push_back(f.pixels.pixels[i]);
    }

    std::vector<Rgb> greys = grey_ramp();
    std::vector<Rgb> colours = choose_palette(coloured, 256 - grey_entries);
    // Adjusted before any pixel is matched, so nearest_colour below compares against the colours
    // that are really stored.
    for (Rgb& c : colours)
        c = away_from_grey(c);

    IndexedImage strip;
    strip.width = formats::strip_width;
    strip.height = h;
    strip.indices.assign(std::size_t(strip.width) * h, 0);
    for (int i = 0; i < grey_entries; ++i)
        strip.palette[std::size_t(i)] = greys[std::size_t(i)];
    for (std::size_t i = 0; i < colours.size(); ++i)
        strip.palette[grey_entries + i] = colours[i];
    // Entries the quantiser left unused repeat a real colour.
    for (std::size_t i = grey_entries + colours.size(); i < 256; ++i)
        strip.palette[i] = colours.front();

    // Caches the palette index by packed RGB, so the nearest-colour search runs once per distinct
    // colour. Multiplying pixels bypass it, as the same RGB would need a grey index there.
    std::unordered_map<std::uint32_t, std::uint8_t> lookup;
    for (int k = 0; k < formats::frame_count; ++k) {
        const DragonFrame& f = frames[std::size_t(k)];
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::size_t i = std::size_t(y) * w + x;
                Rgb c = f.pixels.pixels[i];
                std::uint8_t index;
                if (f.multiplies[i]) {
                    index = std::uint8_t(nearest_colour(greys, c));
                } else {
                    std::uint32_t key = std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b;
                    auto found = lookup.find(key);
                    if (found == lookup.end())
                        found = lookup.emplace(key, std::uint8_t(grey_entries + nearest_colour(colours, c))).first;
                    index = found->second;
                }
                // Frame k starts at column k * w: pixel (5, 3) of frame 2 goes to row 3, column 2
                // * w + 5.
                strip.indices[std::size_t(y) * strip.width + std::size_t(k) * w + x] = index;
            }
    }
    return strip;
}
