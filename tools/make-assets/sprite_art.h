#pragma once

#include "raster.h"

// The 40-frame flying strip, quantised to 256 colours: the first entries are
// pure greys (ground and outline ramp), the rest never are.
IndexedImage make_sprite_strip();
