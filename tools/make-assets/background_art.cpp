/*
 * Paints the scenery, takes the foreground mask from the foreground painter, and adds grain to the
 * picture last, after the mask is made.
 */
#include "background_art.h"

#include "asset_formats.h"
#include "colour.h"
#include "foreground_art.h"
#include "prng.h"
#include "scenery.h"

namespace {

// A faint, even film grain hides any remaining gradient banding.
void add_grain(RgbImage& picture)
{
    // A fixed seed, so that repeated runs add the same grain.
    Prng rng(0x4752414Eull);
    for (Rgb& p : picture.pixels) {
        // One value for all three channels shifts brightness, not hue.
        float n = float(rng.range(-2.5, 2.5));
        p = to_rgb(to_colour(p) + Colour{n, n, n});
    }
}

} // namespace

Background paint_background()
{
    Background background;
    background.picture = paint_scenery(formats::background_width, formats::background_height).to_image();
    background.mask = paint_foreground(background.picture, formats::mask_first_column);
    add_grain(background.picture);
    return background;
}
