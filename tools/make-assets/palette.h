#pragma once

#include "raster.h"

#include <vector>

// Picks `count` representative colours for the samples: median cut for a
// good start, then a few k-means rounds to settle them.
std::vector<Rgb> choose_palette(const std::vector<Rgb>& samples, int count);

// Index of the palette entry closest to c (squared RGB distance).
int nearest_colour(const std::vector<Rgb>& palette, Rgb c);
