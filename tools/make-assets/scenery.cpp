/*
 * Paints a sunset over a lake into one Canvas, from back to front: sky, stars, clouds and sun,
 * then three hill ranges with mist between them, then the shore. The lake is made by reading those
 * finished rows back as a reflection, so whatever should be mirrored has to be painted before it.
 * Glitter, the near bank and brush strokes go on top. Irregular shapes are drawn with cairo into a
 * coverage plane first and then coloured pixel by pixel, while noise functions supply ridges,
 * texture and ripples.
 */
#include "scenery.h"

#include "cairo_util.h"
#include "noise.h"
#include "prng.h"

#include <cmath>
#include <vector>

namespace {

// Scene positions are absolute pixels with y growing downward, so the composition doesn't scale
// with the canvas size.
constexpr float horizon = 500;
constexpr float sun_x = 300;
constexpr float sun_y = 446;
constexpr float sun_radius = 19;

struct Stop {
    float y;
    Colour colour;
};

// Expects a non-empty list with strictly rising y, since each segment divides by the gap between
// its stops. Positions outside the list take the nearest end colour. With the sky stops, y = 65
// lies halfway between 0 and 130, so t is 0.5.
Colour gradient(const std::vector<Stop>& stops, float y)
{
    if (y <= stops.front().y)
        return stops.front().colour;
    for (std::size_t i = 1; i < stops.size(); ++i) {
        if (y <= stops[i].y) {
            float t = (y - stops[i - 1].y) / (stops[i].y - stops[i - 1].y);
            return mix(stops[i - 1].colour, stops[i].colour, smoothstep(0, 1, t));
        }
    }
    return stops.back().colour;
}

const std::vector<Stop> sky_stops{
    {0, {20, 24, 60}},
    {130, {40, 42, 96}},
    {250, {94, 72, 132}},
    {340, {164, 104, 140}},
    {415, {222, 142, 128}},
    {465, {246, 182, 128}},
    {500, {252, 212, 156}},
};

// Warm light around the low sun, spread wider than tall like real haze.
float sun_glow(float x, float y, float spread_x, float spread_y)
{
    float dx = (x - sun_x) / spread_x;
    float dy = (y - sun_y) / spread_y;
    // The result is 1 at the sun's centre and about 0.37 one spread away along either axis.
    return std::exp(-(dx * dx + dy * dy));
}

// Depends on position alone, so paint_cloud_bank can ask for the plain sky behind a cloud without
// picking up stars or clouds already on the canvas.
Colour sky_colour(float x, float y)
{
    Colour c = gradient(sky_stops, y);
    c = mix(c, {255, 204, 146}, 0.55f * sun_glow(x, y, 330, 170));
    c = mix(c, {255, 232, 186}, 0.65f * sun_glow(x, y, 90, 55));
    return c;
}

void paint_sky(Canvas& canvas)
{
    // The few rows past the horizon keep bare canvas from showing at the waterline; paint_lake
    // later overwrites those from row 501 down.
    for (int y = 0; y < int(horizon) + 4; ++y)
        for (int x = 0; x < canvas.width(); ++x)
            canvas.at(x, y) = sky_colour(float(x), float(y));
}

// Opacity is full out to 0.3 of the radius and reaches zero half a pixel beyond it: for the sun,
// 5.7 and 19.5 pixels. Distances are taken from pixel centres, hence the 0.5, so dots keep their
// fractional position.
void soft_dot(Canvas& canvas, float cx, float cy, float radius, Colour c, float alpha)
{
    int r = int(std::ceil(radius + 1));
    for (int y = int(cy) - r; y <= int(cy) + r; ++y)
        for (int x = int(cx) - r; x <= int(cx) + r; ++x) {
            float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
            canvas.blend(x, y, c, alpha * (1 - smoothstep(radius * 0.3f, radius + 0.5f, d)));
        }
}

void paint_stars(Canvas& canvas, Prng& rng)
{
    for (int i = 0; i < 90; ++i) {
        float x = float(rng.range(0, canvas.width()));
        // The exponent crowds stars toward the top: a draw of 0.5 gives y of about 82, not 125.
        // The fade then lowers their alpha to nothing at row 250, where the dusk colours begin.
        float y = float(std::pow(rng.uniform(), 1.6) * 250);
        float fade = 1 - y / 250;
        float alpha = float(rng.range(0.25, 0.8)) * fade;
        soft_dot(canvas, x, y, float(rng.range(0.7, 1.4)), {255, 246, 226}, alpha);
    }
}

// Drawn over the clouds, but not quite opaque, so the low streaks still veil it.
void paint_sun(Canvas& canvas) { soft_dot(canvas, sun_x, sun_y, sun_radius, {255, 244, 214}, 0.8f); }

// paint_clouds fills this by position, so the field order matters. The top, bottom and x limits
// bound the puff centres; the puffs themselves can reach beyond them.
struct CloudBank {
    float top;
    float bottom;
    int puffs;
    float min_width;
    float max_width;
    float height_ratio;
    int blur_radius;
    float opacity;
    float x_min;
    float x_max;
};

// Draws a bank of flat ellipses into a coverage plane and blurs it soft.
Coverage cloud_density(int width, int height, const CloudBank& bank, Prng& rng)
{
    Surface surface = make_surface(CAIRO_FORMAT_A8, width, height);
    Context cr = make_context(surface);
    cairo_set_source_rgba(cr.get(), 0, 0, 0, 1);
    for (int i = 0; i < bank.puffs; ++i) {
        float w = float(rng.range(bank.min_width, bank.max_width));
        float h = w * bank.height_ratio * float(rng.range(0.6, 1.3));
        float x = float(rng.range(bank.x_min, bank.x_max));
        float y = float(rng.range(bank.top, bank.bottom));
        // Several overlapping lobes per puff give lumpy, not elliptical, edges.
        int lobes = 3 + rng.below(4);
        for (int j = 0; j < lobes; ++j) {
            double lx = x + rng.range(-0.4, 0.4) * w;
            double ly = y + rng.range(-0.3, 0.15) * h;
            double lw = w * rng.range(0.3, 0.6);
            double lh = h * rng.range(0.5, 1.0);
            // Restoring the matrix leaves the path in place, so the unit circle built under the
            // scale is filled as an ellipse with radii lw and lh.
            cairo_save(cr.get());
            cairo_translate(cr.get(), lx, ly);
            cairo_scale(cr.get(), lw, lh);
            cairo_arc(cr.get(), 0, 0, 1, 0, 2 * M_PI);
            cairo_restore(cr.get());
            // Partial alpha lets overlapping lobes build up: two at 0.5 cover 0.75, which makes a
            // puff densest where its lobes meet.
            cairo_set_source_rgba(cr.get(), 0, 0, 0, rng.range(0.35, 0.8));
            cairo_fill(cr.get());
        }
    }
    Coverage density = read_coverage(surface);
    blur(density, bank.blur_radius);
    return density;
}

// Density sets how opaque a cloud is, and its change going downward sets the light. Where a cloud
// thins out a few rows below, the pixel is on the underside and gets the glow of the low sun.
void paint_cloud_bank(Canvas& canvas, const CloudBank& bank, Prng& rng, std::uint32_t seed)
{
    Coverage density = cloud_density(canvas.width(), canvas.height(), bank, rng);
    const int rim_offset = std::max(2, bank.blur_radius);
    for (int y = 0; y < int(horizon); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            float m = density.at(x, y);
            if (m <= 0.002f)
                continue;
            float below = y + rim_offset < canvas.height() ? density.at(x, y + rim_offset) : 0;
            // A density drop of a third already counts as full rim; a density that rises downward
            // gives none.
            float rim = clamp01((m - below) * 3.0f);
            float near_sun = std::exp(-std::pow((float(x) - sun_x) / 520.0f, 2.0f));
            float height_t = clamp01(float(y) / horizon);
            Colour base = sky_colour(float(x), float(y));
            Colour shade = mix(base * 0.78f, Colour{96, 72, 122}, 0.35f);
            // Clouds both low and near the sun turn gold; the others stay pink.
            Colour lit = mix(Colour{236, 150, 150}, Colour{255, 212, 160}, near_sun * height_t);
            float texture = noise::fbm(float(x) / 22.0f, float(y) / 7.0f, 3, seed);
            // With average texture, a full rim in the sun's column gives 0.2 + 0.9 * 1.5, clamped
            // to 1, while one far to the side gets about 0.65.
            Colour cloud = mix(shade, lit, clamp01(0.2f + 0.9f * rim * (0.5f + near_sun) + 0.25f * (texture - 0.5f)));
            canvas.blend(x, y, cloud, clamp01(m * bank.opacity * (0.8f + 0.4f * texture)));
        }
    }
}

void paint_clouds(Canvas& canvas, Prng& rng)
{
    // The x limits passed below lie outside the canvas, so clouds run off both sides instead of
    // thinning out at the edges.
    const float w = float(canvas.width());
    // High thin streaks, a broken middle bank and low streaks across the sun.
    paint_cloud_bank(canvas, {60, 190, 26, 120, 330, 0.05f, 5, 0.45f, -100, w + 100}, rng, 11);
    paint_cloud_bank(canvas, {250, 330, 40, 50, 160, 0.16f, 4, 0.9f, -60, w + 60}, rng, 12);
    paint_cloud_bank(canvas, {395, 455, 22, 90, 260, 0.06f, 3, 0.7f, -80, w + 80}, rng, 13);
}

struct Range {
    float base; // mean ridge height
    float amplitude; // how far peaks rise above it
    float scale; // horizontal feature size
    std::uint32_t seed;
    Colour top; // colour high on the slopes
    Colour haze; // colour where the range meets the mist below
    float haze_depth; // pixels over which the mist takes over
};

// Returns the y of the ridge line, so a smaller result is a higher hill. Being a pure function of
// x, it can be sampled between pixels and at neighbouring columns.
float ridge_height(const Range& range, float x)
{
    float broad = noise::fbm(x / range.scale, 0.5f, 4, range.seed);
    // Folding the noise around 0.5 turns each crossing of that value into a sharp crest of 1,
    // where plain noise would give only rounded hills.
    float peaks = 1 - std::fabs(2 * noise::fbm(x / (range.scale * 0.5f), 3.5f, 4, range.seed + 7) - 1);
    // The bracket lies between -0.45 and 0.95, so a base of 420 with amplitude 95 keeps the ridge
    // between about y 330 and 463 before the saddle is applied.
    float h = range.base - range.amplitude * (0.8f * broad + 0.6f * peaks * peaks - 0.45f);
    // The sun sits in a low saddle of the far hills.
    float saddle = std::exp(-std::pow((x - sun_x) / 110.0f, 2.0f));
    // Adding to y lowers the ridge, by up to half the amplitude in the sun's column: 47.5 pixels
    // for the farthest range.
    return std::max(h + saddle * range.amplitude * 0.5f, h);
}

// Each column is filled from its ridge down to the waterline. Four ridge samples per column smooth
// the outline, and the colour shifts from slope to haze on the way down.
void paint_range(Canvas& canvas, const Range& range)
{
    constexpr int subsamples = 4;
    for (int x = 0; x < canvas.width(); ++x) {
        float ridge[subsamples];
        float top = 1e9f;
        for (int s = 0; s < subsamples; ++s) {
            ridge[s] = ridge_height(range, float(x) + (float(s) + 0.5f) / subsamples);
            top = std::min(top, ridge[s]);
        }
        // Measured over 20 pixels to ignore small bumps. A positive slope means the ground falls
        // toward the right, because y grows downward.
        float slope = (ridge_height(range, float(x) + 10) - ridge_height(range, float(x) - 10)) / 20.0f;
        for (int y = int(top); y < int(horizon) + 2; ++y) {
            float cover = 0;
            // Each sample contributes the part of this pixel row below its ridge: a ridge at
            // 400.25 covers 0.75 of row 400 and all of row 401.
            for (float r : ridge)
                cover += clamp01(float(y) + 1 - r);
            cover /= subsamples;
            if (cover <= 0)
                continue;
            float below_ridge = float(y) - top;
            // Haze starts 0.6 of the amplitude above base. For the farthest range that is row 363,
            // with full haze 110 rows lower at 473.
            float depth = clamp01((float(y) - range.base + range.amplitude * 0.6f) / range.haze_depth);
            float mottle = noise::fbm(float(x) / 28.0f, float(y) / 16.0f, 4, range.seed + 3);
            // Just under the crest, slopes facing the sun catch a little light.
            float toward_sun = float(x) > sun_x ? -slope : slope;
            // Brightens or darkens by at most 8 percent, fading with distance below the crest.
            float facing = std::clamp(toward_sun * 0.25f, -0.08f, 0.08f) * std::exp(-below_ridge / 12.0f);
            Colour c = mix(range.top, range.haze, std::pow(depth, 1.3f));
            c = c * (1.0f + facing + 0.12f * (mottle - 0.5f));
            float rim = std::exp(-below_ridge / 2.0f) * std::exp(-std::pow((float(x) - sun_x) / 240.0f, 2.0f));
            c = mix(c, Colour{255, 206, 160}, 0.45f * rim);
            canvas.blend(x, y, c, cover);
        }
    }
}

void paint_mist(Canvas& canvas, float centre, float thickness, Colour c, float alpha, std::uint32_t seed)
{
    // At three thicknesses from the centre the band has fallen to about 0.0001, so cutting it
    // there leaves no visible edge.
    for (int y = int(centre - 3 * thickness); y <= int(centre + 3 * thickness); ++y) {
        if (y < 0 || y >= int(horizon) + 2)
            continue;
        float band = std::exp(-std::pow((float(y) - centre) / thickness, 2.0f));
        for (int x = 0; x < canvas.width(); ++x) {
            float n = noise::fbm(float(x) / 70.0f, float(y) / 12.0f, 3, seed);
            Colour tint = mix(c, Colour{255, 214, 170}, 0.4f * sun_glow(float(x), float(y), 300, 200));
            // The noise threshold breaks the band into drifting patches: below 0.3 there is no
            // mist, above 0.7 the full band.
            canvas.blend(x, y, tint, alpha * band * smoothstep(0.3f, 0.7f, n));
        }
    }
}

void paint_far_shore(Canvas& canvas, Prng& rng)
{
    // A low strip of dark woodland where the hills meet the water.
    Surface surface = make_surface(CAIRO_FORMAT_A8, canvas.width(), canvas.height());
    Context cr = make_context(surface);
    cairo_set_source_rgba(cr.get(), 0, 0, 0, 1);
    cairo_move_to(cr.get(), 0, horizon + 1);
    for (int x = 0; x <= canvas.width(); x += 4) {
        float h = 2.5f + 3.0f * noise::fbm(float(x) / 60.0f, 9.0f, 3, 31);
        cairo_line_to(cr.get(), x, horizon - h);
    }
    cairo_line_to(cr.get(), canvas.width(), horizon + 1);
    cairo_close_path(cr.get());
    cairo_fill(cr.get());
    for (int i = 0; i < 260; ++i) {
        double x = rng.range(0, canvas.width());
        // Leaves a gap in the trees beneath the sun.
        if (std::fabs(x - sun_x) < 40)
            continue;
        double h = rng.range(4, 11);
        double w = h * rng.range(0.3, 0.45);
        // The strip reaches at least 2.5 pixels above the horizon, so trees starting 2 above it
        // are rooted in it with no gap.
        double base = horizon - 2;
        cairo_move_to(cr.get(), x - w, base);
        cairo_line_to(cr.get(), x, base - h);
        cairo_line_to(cr.get(), x + w, base);
        cairo_close_path(cr.get());
        cairo_fill(cr.get());
    }
    Coverage cover = read_coverage(surface);
    // The tallest tree ends 13 pixels above the horizon, so these rows hold the whole shore.
    for (int y = int(horizon) - 14; y <= int(horizon) + 1; ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            Colour c = mix(Colour{58, 48, 78}, Colour{120, 84, 96}, 0.6f * sun_glow(float(x), float(y), 240, 200));
            canvas.blend(x, y, c, cover.at(x, y));
        }
}

void paint_lake(Canvas& canvas)
{
    // Starts just below the shore. Row 501 mirrors row 498 to within half a pixel and lower rows
    // mirror higher ones, so the lake reads the finished scene and not its own output.
    const int top = int(horizon) + 1;
    const Colour deep{26, 26, 60};
    for (int y = top; y < canvas.height(); ++y) {
        float depth = float(y - top) / float(canvas.height() - top);
        // Ripples grow with nearness; they shear the reflection sideways.
        float wave = 1 + 7 * depth;
        for (int x = 0; x < canvas.width(); ++x) {
            // Ripples are long and flat, and their cells grow from 40 by 1.5 pixels at the far
            // edge toward 120 by 5.5 at the near one.
            float n = noise::fbm(float(x) / (40.0f + 80 * depth), float(y) / (1.5f + 4 * depth), 3, 41);
            float shift = (n - 0.5f) * 2 * wave;
            float mirror = 2 * horizon - float(y) - 1 + (n - 0.5f) * (1 + 10 * depth);
            Colour sum{};
            // Averages five samples along the row, 1 pixel apart in the far half and 2 in the near
            // half, to soften the mirrored shapes.
            for (int k = -2; k <= 2; ++k)
                sum = sum + canvas.sample_clamped(x + int(shift) + k * int(1 + 2 * depth), int(mirror));
            Colour reflected = sum * 0.2f;
            reflected = reflected * (0.86f - 0.1f * depth);
            // The water's own colour takes 12 percent at the far shore and approaches 74 percent
            // at the bottom, so the reflection fades toward the viewer.
            Colour c = mix(reflected, deep, 0.12f + 0.62f * std::pow(depth, 0.8f));
            float streak = smoothstep(0.62f, 0.75f, noise::value(float(x) / 90.0f, float(y) / 1.2f, 43));
            c = mix(c, Colour{240, 190, 170}, 0.12f * streak * (1 - depth));
            canvas.at(x, y) = c;
        }
    }
}

// Scatters short bright dashes in a path below the sun. t runs from 0 at the far shore to 1 near
// the viewer, and dashes get wider spread, longer, fainter and redder along it.
void paint_glitter(Canvas& canvas, Prng& rng)
{
    const int top = int(horizon) + 1;
    for (int i = 0; i < 900; ++i) {
        float t = float(std::pow(rng.uniform(), 1.4));
        float y = float(top) + t * float(canvas.height() - top - 60);
        float spread = 18 + 120 * t;
        // Multiplying two draws gathers the dashes around the sun's column, thinning toward the
        // sides.
        float x = sun_x + float(rng.range(-1, 1) * rng.range(0, 1)) * spread;
        float length = 4 + 22 * t * float(rng.uniform());
        float alpha = float(rng.range(0.2, 0.7)) * (1 - 0.8f * t);
        Colour c = mix(Colour{255, 236, 190}, Colour{250, 180, 140}, t);
        for (int k = 0; k < int(length); ++k) {
            // Fades both ends of the dash: at length 4 the factors are about 0.38, 0.92, 0.92 and
            // 0.38.
            float edge = std::sin(float(M_PI) * (float(k) + 0.5f) / length);
            canvas.blend(int(x - length / 2) + k, int(y), c, alpha * edge);
        }
    }
}

void paint_near_bank(Canvas& canvas, Prng& rng)
{
    // A dark grassy bank in the bottom-left corner gives the lake a near edge.
    Surface surface = make_surface(CAIRO_FORMAT_A8, canvas.width(), canvas.height());
    Context cr = make_context(surface);
    cairo_set_source_rgba(cr.get(), 0, 0, 0, 1);
    // The bank starts near y 716 at the left edge and sinks by about 97 pixels at x = 480, with a
    // 6 pixel wobble. Fill and grass share this curve, so blades stay on the bank if it changes.
    auto bank_top = [](double x) { return 716 + 0.00042 * x * x + 6 * std::sin(x / 47.0); };
    cairo_move_to(cr.get(), 0, canvas.height());
    for (int x = 0; x <= 480; x += 4)
        cairo_line_to(cr.get(), x, bank_top(x));
    cairo_line_to(cr.get(), 480, canvas.height());
    cairo_close_path(cr.get());
    cairo_fill(cr.get());
    cairo_set_line_cap(cr.get(), CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i < 420; ++i) {
        double x = rng.range(0, 470);
        // Roots sit 4 pixels inside the bank to hide the base of each blade.
        double base = bank_top(x) + 4;
        // Blades shorten to the right, to half height at x = 300; x stays below 470, so the factor
        // remains positive.
        double h = rng.range(8, 30) * (1 - x / 600);
        double lean = rng.range(-0.25, 0.45) * h;
        cairo_move_to(cr.get(), x - 1.2, base);
        cairo_curve_to(cr.get(), x, base - h * 0.5, x + lean * 0.5, base - h * 0.8, x + lean, base - h);
        cairo_curve_to(cr.get(), x + lean * 0.5 + 0.6, base - h * 0.8, x + 1.2, base - h * 0.5, x + 1.2, base);
        cairo_close_path(cr.get());
        cairo_fill(cr.get());
    }
    Coverage cover = read_coverage(surface);
    // Fixed limits that enclose the bank and its blades, so a taller or wider bank needs them
    // moved. The canvas has to be at least 520 pixels wide.
    for (int y = 640; y < canvas.height(); ++y)
        for (int x = 0; x < 520; ++x) {
            float a = cover.at(x, y);
            if (a <= 0)
                continue;
            float n = noise::fbm(float(x) / 12.0f, float(y) / 12.0f, 3, 51);
            float lift = clamp01((760.0f - float(y)) / 60.0f);
            Colour c = mix(Colour{26, 30, 40}, Colour{74, 70, 78}, 0.5f * lift + 0.3f * n);
            canvas.blend(x, y, c, a);
        }
}

// Short translucent dabs that follow the picture's own colours, so the
// smooth gradients read as brushwork rather than vector fills.
void paint_brushwork(Canvas& canvas, Prng& rng)
{
    // A fixed count, so a larger canvas gets sparser strokes.
    const int strokes = 60000;
    for (int i = 0; i < strokes; ++i) {
        float x = float(rng.range(0, canvas.width()));
        float y = float(rng.range(0, canvas.height()));
        // Reads the canvas as it is now, earlier strokes included, so overlapping dabs gradually
        // mix neighbouring colours.
        Colour c = canvas.sample_clamped(int(x), int(y));
        c = c * float(rng.range(0.95, 1.05));
        float length = float(rng.range(6, 18));
        float half_width = float(rng.range(0.8, 2.0));
        float angle = float(rng.range(-0.12, 0.12));
        float dx = std::cos(angle);
        float dy = std::sin(angle);
        float alpha = float(rng.range(0.12, 0.3));
        int reach = int(length / 2 + half_width + 1);
        for (int py = int(y) - reach; py <= int(y) + reach; ++py)
            for (int px = int(x) - reach; px <= int(x) + reach; ++px) {
                float rx = float(px) + 0.5f - x;
                float ry = float(py) + 0.5f - y;
                // Rotates the pixel offset into the stroke's own axes, so length and width can be
                // faded separately.
                float along = rx * dx + ry * dy;
                float across = -rx * dy + ry * dx;
                float taper = 1 - smoothstep(length * 0.3f, length * 0.5f, std::fabs(along));
                float body = 1 - smoothstep(half_width * 0.5f, half_width, std::fabs(across));
                canvas.blend(px, py, c, alpha * taper * body);
            }
    }
}

} // namespace

Canvas paint_scenery(int width, int height)
{
    Canvas canvas(width, height);
    // One generator feeds the random passes in turn. An extra draw, or a pass moved, changes the
    // random details of those that follow.
    Prng rng(0x5A454E4452454Cull);
    paint_sky(canvas);
    paint_stars(canvas, rng);
    paint_clouds(canvas, rng);
    paint_sun(canvas);

    // Nearer ranges sit lower, with smaller amplitude and scale and darker colours. Mist painted
    // between two ranges veils the farther one and is covered by the nearer.
    paint_range(canvas, {420, 95, 230, 61, {150, 112, 156}, {222, 162, 160}, 110});
    paint_mist(canvas, 458, 10, {226, 166, 160}, 0.45f, 71);
    paint_range(canvas, {462, 60, 170, 62, {104, 80, 124}, {184, 134, 146}, 70});
    paint_mist(canvas, 482, 6, {206, 150, 152}, 0.4f, 72);
    paint_range(canvas, {490, 28, 110, 63, {62, 52, 88}, {118, 90, 116}, 36});
    paint_far_shore(canvas, rng);

    paint_lake(canvas);
    paint_glitter(canvas, rng);
    paint_near_bank(canvas, rng);
    // Runs last so that land, water and sky receive the same brush texture.
    paint_brushwork(canvas, rng);
    return canvas;
}
