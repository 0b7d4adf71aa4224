#pragma once

#include "raster.h"

#include <cstdint>
#include <vector>

// One frame of the little dragon on the sprite ground. Pixels flagged in
// `multiplies` belong to the ground or to the outline's outer ramp and are
// pure greys; all others are the dragon's own colours.
struct DragonFrame {
    RgbImage pixels;
    std::vector<std::uint8_t> multiplies;
};

// phase in [0, 1): 0 is the top of the wing beat.
DragonFrame render_dragon(double phase, int width, int height);
