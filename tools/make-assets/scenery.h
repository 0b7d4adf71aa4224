#pragma once

#include "canvas.h"

// The far scene behind the foreground: dusk sky, clouds, hills, lake and the
// near bank on the left.
Canvas paint_scenery(int width, int height);
