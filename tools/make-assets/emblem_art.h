#pragma once

#include "raster.h"

// The maker's emblem: a "Z" monogram in a double ring with scrolls either
// side, in dark red ink on white. Every pixel lies on the line from white to
// the ink colour, because the saver uses green as the blend weight.
RgbImage make_emblem();
