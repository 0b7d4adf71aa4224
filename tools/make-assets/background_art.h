#pragma once

#include "raster.h"

struct Background {
    RgbImage picture;
    MonoImage mask; // foreground of the picture's columns from the mask's first column on
};

Background paint_background();
