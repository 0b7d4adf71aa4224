#pragma once

#include "raster.h"

#include <vector>

// The program's icon at each of the given square sizes: the dragon's widest frame over a
// square of the dusk picture, drawn as the saver draws it (grey sprite pixels darken the
// picture, coloured ones cover it).
std::vector<RgbImage> make_icon_images(const RgbImage& background, const IndexedImage& sprites,
    const std::vector<int>& sizes);
