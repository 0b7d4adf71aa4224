/*
 * Paints a rocky outcrop with a gnarled tree over a picture and returns a one-bit mask of the area
 * they cover. The geometry is built first; build_parts then lists the shapes from back to front,
 * and paint_foreground paints each one and adds its path to a separate coverage surface. A single
 * Prng passes through make_tree and then through the paint functions, so an extra draw or a
 * changed order alters the random detail of what comes after. Positions are absolute picture
 * coordinates and do not scale with the picture.
 */
#include "foreground_art.h"

#include "cairo_util.h"
#include "noise.h"
#include "prng.h"
#include "shapes.h"

#include <functional>
#include <vector>

namespace {

// Shapes that run off the bottom of the picture end here, out of sight.
constexpr double below_picture = 772;

// Entry i of centres and radii describes one circle, so the two lists must grow together.
struct Foliage {
    std::vector<Vec2> centres;
    std::vector<double> radii;
    Vec2 middle;
    Vec2 size;
};

// There is one width for each centre point, and the outline is derived from both.
struct Limb {
    Polyline centre;
    std::vector<double> widths;
    Polyline outline;
};

struct Tree {
    Limb trunk;
    std::vector<Limb> roots;
    std::vector<Limb> branches;
    std::vector<Foliage> foliage;
};

struct Outcrop {
    Polyline outline;
    Polyline lip; // nearer rock edge that hides the foot of the trunk
    Polyline ledge; // boulder at the water's edge
};

// Cuts each edge into steps of about 6 units and shifts the points along the edge's normal by
// noise. The sine is 0 at a corner, so corners stay put and neighbouring edges meet. An edge of 20
// units gets 3 steps, and one shorter than 12 contributes only its starting corner. The list of
// corners must not be empty.
Polyline rough_outline(const Polyline& corners, double roughness, std::uint32_t seed)
{
    Polyline out;
    for (std::size_t i = 0; i + 1 < corners.size(); ++i) {
        Vec2 a = corners[i];
        Vec2 b = corners[i + 1];
        int steps = std::max(1, int(length(b - a) / 6));
        Vec2 normal = perpendicular(normalised(b - a));
        for (int s = 0; s < steps; ++s) {
            double t = double(s) / steps;
            Vec2 p = lerp(a, b, t);
            double n = noise::fbm(float(p.x / 23), float(p.y / 23), 3, seed) - 0.5;
            out.push_back(p + normal * (n * roughness * std::sin(M_PI * t) * 2));
        }
    }
    out.push_back(corners.back());
    return out;
}

Outcrop make_outcrop()
{
    Outcrop rock;
    rock.outline = rough_outline({{1030, below_picture}, {616, below_picture}, {622, 744}, {640, 720}, {664, 700},
                                     {692, 676}, {724, 650}, {756, 628}, {790, 612}, {826, 598}, {858, 586}, {900, 580},
                                     {938, 584}, {972, 572}, {1004, 576}, {1030, 570}},
        9, 81);
    rock.lip = rough_outline({{1030, below_picture}, {768, below_picture}, {778, 720}, {796, 668}, {818, 626},
                                 {840, 608}, {862, 602}, {884, 606}, {914, 600}, {950, 606}, {990, 598}, {1030, 602}},
        7, 85);
    rock.ledge = rough_outline(
        {{600, below_picture}, {604, 752}, {624, 738}, {660, 730}, {700, 734}, {730, 748}, {746, below_picture}}, 10,
        82);
    return rock;
}

Limb make_limb(const Polyline& points, double start_width, double end_width, std::uint32_t seed, double flare = 0)
{
    Limb limb;
    limb.centre = smooth_curve(points, 10);
    std::size_t n = limb.centre.size();
    for (std::size_t i = 0; i < n; ++i) {
        double t = double(i) / double(n - 1);
        // Knots and bulges make the limb look gnarled rather than drawn.
        double wobble = 0.85 + 0.35 * noise::value(float(i) / 7.0f, 0.5f, seed);
        // The flare thickens only the start of the limb: at 0.6 the factor is 1.6 at the first
        // point, about 1.24 a tenth of the way along and practically 1 from the middle on.
        double spread = 1 + flare * std::exp(-t * 9);
        limb.widths.push_back((start_width + (end_width - start_width) * t) * wobble * spread);
    }
    limb.outline = tapered_outline(limb.centre, limb.widths);
    return limb;
}

// A flat-bottomed cloud of overlapping round clumps, like a pruned pine pad.
Foliage make_foliage(Vec2 middle, Vec2 size, Prng& rng)
{
    Foliage pad{{}, {}, middle, size};
    int clumps = int(size.x / 7);
    for (int i = 0; i < clumps; ++i) {
        double u = rng.range(-1, 1);
        double dome = 1 - u * u;
        // The dome value is 1 in the middle of the pad and 0 at its ends, so middle clumps sit
        // higher and, two lines below, get larger radii.
        Vec2 c{middle.x + u * size.x * 0.42, middle.y - dome * size.y * 0.22 + rng.range(-0.12, 0.08) * size.y};
        pad.centres.push_back(c);
        pad.radii.push_back(size.y * (0.2 + 0.2 * dome) * rng.range(0.8, 1.15));
    }
    // Small tufts round the rim break up the outline.
    for (int i = 0; i < clumps; ++i) {
        // Since y grows downwards, these angles cover the upper half of the rim and a little more,
        // which leaves the underside flat.
        double a = rng.range(M_PI * 0.95, M_PI * 2.05);
        Vec2 c{middle.x + std::cos(a) * size.x * 0.47, middle.y + std::sin(a) * size.y * 0.45};
        pad.centres.push_back(c);
        pad.radii.push_back(rng.range(3.5, 7.0));
    }
    return pad;
}

// Limbs take their irregularity from fixed noise seeds and only the pads draw from rng, so
// reshaping a limb leaves the pads' shapes alone. The pads have their own coordinates, however,
// and do not follow a branch that is moved.
Tree make_tree(Prng& rng)
{
    Tree tree;
    tree.trunk = make_limb({{890, 618}, {880, 560}, {886, 510}, {872, 462}, {846, 420}, {836, 372}, {850, 326},
                               {838, 280}, {812, 240}, {806, 200}, {820, 166}},
        44, 10, 91, 0.6);
    tree.roots.push_back(make_limb({{880, 590}, {862, 604}, {840, 612}, {812, 624}, {790, 640}}, 22, 4, 92));
    tree.roots.push_back(make_limb({{898, 590}, {912, 604}, {936, 610}, {966, 620}}, 20, 4, 93));
    tree.branches.push_back(
        make_limb({{862, 442}, {820, 436}, {772, 446}, {728, 440}, {690, 426}, {660, 428}}, 17, 5, 94));
    tree.branches.push_back(
        make_limb({{842, 334}, {800, 318}, {760, 322}, {716, 310}, {676, 296}, {644, 300}}, 14, 4, 95));
    tree.branches.push_back(make_limb({{846, 300}, {890, 286}, {936, 270}, {976, 272}, {1000, 262}}, 12, 4, 96));
    tree.branches.push_back(make_limb({{880, 502}, {916, 488}, {950, 482}, {990, 470}}, 12, 4, 97));
    tree.branches.push_back(make_limb({{814, 240}, {778, 226}, {744, 224}}, 9, 4, 98));

    tree.foliage.push_back(make_foliage({702, 416}, {156, 46}, rng));
    tree.foliage.push_back(make_foliage({680, 290}, {146, 44}, rng));
    tree.foliage.push_back(make_foliage({954, 258}, {132, 40}, rng));
    tree.foliage.push_back(make_foliage({976, 462}, {96, 32}, rng));
    tree.foliage.push_back(make_foliage({744, 218}, {92, 30}, rng));
    tree.foliage.push_back(make_foliage({836, 168}, {190, 54}, rng));
    return tree;
}

void add_foliage(cairo_t* cr, const Foliage& pad)
{
    for (std::size_t i = 0; i < pad.centres.size(); ++i)
        add_circle(cr, pad.centres[i], pad.radii[i]);
}

// Every solid shape of the object, in painting order. Painting and the mask
// both go through this list, so the mask traces exactly what is painted.
struct Part {
    // Only appends to the path and sets no colour, because the mask pass fills it with its own
    // context's source.
    std::function<void(cairo_t*)> add_path;
    std::function<void(cairo_t*)> paint;
};

// Light falls on the sides facing the low sun (left); this paints a soft
// band along those edges: the part minus shifted copies of itself.
void rim_light(cairo_t* cr, const std::function<void(cairo_t*)>& add_path, Vec2 away_from_light, double r, double g,
    double b, double strength)
{
    // Each step shifts the copy further and so leaves a wider band, painted more weakly: a
    // strength of 0.6 gives 0.3, 0.2 and 0.15. All three overlap at the very edge, so the light is
    // brightest there and fades inwards.
    for (int step = 1; step <= 3; ++step) {
        cairo_save(cr);
        cairo_new_path(cr);
        add_path(cr);
        cairo_clip(cr);
        // The group is a separate transparent layer. Without it, DEST_OUT would erase the picture
        // itself instead of just the band's colour.
        cairo_push_group(cr);
        set_rgb(cr, r, g, b);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_DEST_OUT);
        cairo_translate(cr, away_from_light.x * step, away_from_light.y * step);
        cairo_new_path(cr);
        add_path(cr);
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
        cairo_fill(cr);
        // Ending the group also restores the state saved when it began, so the operator and the
        // shift no longer apply when the band is painted.
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, strength / (step + 1));
        cairo_restore(cr);
    }
}

// The caller passes top, the height where the shading starts; it must lie above below_picture
// because their distance is a divisor. The random shapes are scattered over the same wide x range
// for every rock, and the clip discards what falls outside this one.
void paint_rock(cairo_t* cr, const Polyline& outline, double top, Prng& rng, std::uint32_t seed)
{
    auto path = [&](cairo_t* c) { add_polygon(c, outline); };
    cairo_save(cr);
    path(cr);
    Pattern base(cairo_pattern_create_linear(0, top, 0, below_picture));
    cairo_pattern_add_color_stop_rgb(base.get(), 0, 66 / 255.0, 54 / 255.0, 70 / 255.0);
    cairo_pattern_add_color_stop_rgb(base.get(), 1, 22 / 255.0, 20 / 255.0, 30 / 255.0);
    cairo_set_source(cr, base.get());
    cairo_fill_preserve(cr);
    cairo_clip(cr);

    // Broad planes give the stone its mass: some turned to the light, some away.
    for (int i = 0; i < 40; ++i) {
        Vec2 c{rng.range(600, 1030), rng.range(top, below_picture)};
        double facing = rng.range(-1, 1);
        double size = rng.range(25, 70);
        // Both branches give a positive alpha: a facing of 0.5 lightens at 0.06, and -0.5 darkens
        // at 0.1.
        if (facing > 0)
            set_rgb(cr, 120, 96, 116, 0.12 * facing);
        else
            set_rgb(cr, 14, 12, 22, -0.2 * facing);
        cairo_move_to(cr, c.x, c.y);
        for (int v = 0; v < 3; ++v) {
            double a = rng.range(0, 2 * M_PI);
            cairo_line_to(cr, c.x + std::cos(a) * size, c.y + std::sin(a) * size * 0.55);
        }
        cairo_close_path(cr);
        cairo_fill(cr);
    }
    // Facets: overlapping flat planes of slightly different tone.
    for (int i = 0; i < 240; ++i) {
        Vec2 c{rng.range(590, 1030), rng.range(top - 10, below_picture)};
        double k = rng.range(0.75, 1.25);
        // Depth is 0 at top and 1 at below_picture. Red and green fall to 45 percent over that
        // distance but blue only to 50, so the stone turns slightly cooler as it darkens.
        double depth = (c.y - top) / (below_picture - top);
        set_rgb(cr, 62 * k * (1 - 0.55 * depth), 52 * k * (1 - 0.55 * depth), 68 * k * (1 - 0.5 * depth), 0.3);
        double size = rng.range(8, 30);
        cairo_move_to(cr, c.x, c.y);
        for (int v = 0; v < 3; ++v) {
            double a = rng.range(0, 2 * M_PI);
            cairo_line_to(cr, c.x + std::cos(a) * size, c.y + std::sin(a) * size * 0.6);
        }
        cairo_close_path(cr);
        cairo_fill(cr);
    }
    // Cracks run mostly downwards.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i < 26; ++i) {
        Vec2 p{rng.range(620, 1024), rng.range(top, 740)};
        cairo_move_to(cr, p.x, p.y);
        for (int s = 0; s < 5; ++s) {
            p = p + Vec2{rng.range(-8, 8), rng.range(4, 12)};
            cairo_line_to(cr, p.x, p.y);
        }
        set_rgb(cr, 20, 16, 26, 0.35);
        cairo_set_line_width(cr, rng.range(0.8, 1.6));
        cairo_stroke(cr);
    }
    // Moss on the upper surfaces.
    for (int i = 0; i < 160; ++i) {
        double x = rng.range(620, 1024);
        double y = top + rng.range(0, 40);
        double n = noise::fbm(float(x / 30), float(y / 30), 3, seed);
        // Skipping low noise values gathers the moss in patches. A skipped spot does not draw a
        // radius, so the noise seed also affects how many random numbers are used up.
        if (n < 0.5)
            continue;
        set_rgb(cr, 64, 76, 50, 0.3);
        cairo_new_path(cr);
        cairo_arc(cr, x, y, rng.range(1.5, 4), 0, 2 * M_PI);
        cairo_fill(cr);
    }
    cairo_restore(cr);
    // The clip has been lifted by now, and rim_light sets its own. Shifting down by 2 leaves a
    // cool band on upper edges; shifting mainly to the right leaves a warm one on left edges.
    rim_light(cr, path, {0, 2}, 130, 110, 146, 0.45);
    rim_light(cr, path, {2, 0.6}, 236, 150, 110, 0.55);
}

void paint_limb(cairo_t* cr, const Limb& limb, Prng& rng)
{
    auto path = [&](cairo_t* c) { add_polygon(c, limb.outline); };
    cairo_save(cr);
    path(cr);
    set_rgb(cr, 40, 29, 35);
    cairo_fill_preserve(cr);
    cairo_clip(cr);
    // Bark grain follows the limb; lighter towards the sunward side.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    const auto& c = limb.centre;
    for (int strand = 0; strand < 26; ++strand) {
        // The offset is in units of the full width, so the edge lies at 0.5 and strands beyond it
        // are cut by the clip.
        double side = rng.range(-0.55, 0.55);
        std::size_t start = std::size_t(rng.below(int(c.size())));
        // A strand that starts near the end of the limb is cut short. One that starts at the last
        // point has no segment and draws nothing.
        std::size_t end = std::min(c.size(), start + 6 + std::size_t(rng.below(18)));
        for (std::size_t i = start; i < end; ++i) {
            Vec2 tangent = normalised(c[std::min(i + 1, c.size() - 1)] - c[i > 0 ? i - 1 : 0]);
            Vec2 p = c[i] + perpendicular(tangent) * (side * limb.widths[i]);
            if (i == start)
                cairo_move_to(cr, p.x, p.y);
            else
                cairo_line_to(cr, p.x, p.y);
        }
        double light = 0.5 + side;
        set_rgb(cr, 30 + 56 * light, 24 + 32 * light, 30 + 24 * light, 0.5);
        cairo_set_line_width(cr, rng.range(1.0, 2.2));
        cairo_stroke(cr);
    }
    cairo_restore(cr);
    rim_light(cr, path, {1.6, 0.3}, 226, 140, 96, 0.6);
}

void paint_foliage(cairo_t* cr, const Foliage& pad, Prng& rng)
{
    auto path = [&](cairo_t* c) { add_foliage(c, pad); };
    cairo_save(cr);
    path(cr);
    set_rgb(cr, 20, 31, 36);
    cairo_fill_preserve(cr);
    cairo_clip(cr);
    // Fans of needles; upper ones catch the sky, lower ones sit in shade.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 1.2);
    // The number of tufts follows the pad's area: 156 by 46 gives 512.
    int tufts = int(pad.size.x * pad.size.y / 14);
    for (int i = 0; i < tufts; ++i) {
        Vec2 p{pad.middle.x + rng.range(-0.55, 0.55) * pad.size.x, pad.middle.y + rng.range(-0.75, 0.45) * pad.size.y};
        // Height runs from 0 at 0.45 of the pad's size below the middle to 1 at 0.55 above it, and
        // sunward from 0 at the right edge to 1 at the left. Their product below adds warmth only
        // where a tuft is both high and on the left.
        double height = std::clamp((pad.middle.y + 0.45 * pad.size.y - p.y) / pad.size.y, 0.0, 1.0);
        double sunward = std::clamp((pad.middle.x - p.x) / pad.size.x + 0.5, 0.0, 1.0);
        double k = rng.range(0.8, 1.2);
        double r = (24 + 22 * height + 44 * sunward * height) * k;
        double g = (36 + 26 * height + 16 * sunward * height) * k;
        double b = (38 + 22 * height) * k;
        set_rgb(cr, r, g, b, 0.7);
        int needles = 5 + rng.below(4);
        for (int n = 0; n < needles; ++n) {
            double a = -M_PI / 2 + rng.range(-1.2, 1.2);
            double len = rng.range(3.5, 7.5);
            cairo_move_to(cr, p.x, p.y);
            cairo_line_to(cr, p.x + std::cos(a) * len, p.y + std::sin(a) * len);
        }
        cairo_stroke(cr);
    }
    // Both stops have the same colour and differ only in alpha. The upper part of the pad stays as
    // it is, and the needles below sink gradually into shade.
    Pattern shade(cairo_pattern_create_linear(0, pad.middle.y - 0.1 * pad.size.y, 0, pad.middle.y + 0.5 * pad.size.y));
    cairo_pattern_add_color_stop_rgba(shade.get(), 0, 12 / 255.0, 20 / 255.0, 26 / 255.0, 0);
    cairo_pattern_add_color_stop_rgba(shade.get(), 1, 12 / 255.0, 20 / 255.0, 26 / 255.0, 0.75);
    cairo_set_source(cr, shade.get());
    cairo_paint(cr);
    cairo_restore(cr);
    rim_light(cr, path, {1.4, 0.9}, 232, 160, 110, 0.5);
}

// The functions in the list refer to rock, tree and rng instead of copying them. All three must
// outlive the list, and the tree's vectors must not be resized while it is in use.
std::vector<Part> build_parts(const Outcrop& rock, const Tree& tree, Prng& rng)
{
    std::vector<Part> parts;
    auto add_rock = [&](const Polyline& outline, double top, std::uint32_t seed) {
        parts.push_back({[&outline](cairo_t* c) { add_polygon(c, outline); },
            [&outline, &rng, top, seed](cairo_t* c) { paint_rock(c, outline, top, rng, seed); }});
    };
    auto add_limb = [&](const Limb& limb) {
        parts.push_back({[&limb](cairo_t* c) { add_polygon(c, limb.outline); },
            [&limb, &rng](cairo_t* c) { paint_limb(c, limb, rng); }});
    };
    // The trunk covers the ends of the branches, the lip covers the foot of the trunk, and the
    // roots then run over the lip. Reordering these calls would also change which part receives
    // which random numbers.
    add_rock(rock.outline, 570, 83);
    for (const Limb& branch : tree.branches)
        add_limb(branch);
    add_limb(tree.trunk);
    add_rock(rock.lip, 598, 86);
    for (const Limb& root : tree.roots)
        add_limb(root);
    for (const Foliage& pad : tree.foliage)
        parts.push_back(
            {[&pad](cairo_t* c) { add_foliage(c, pad); }, [&pad, &rng](cairo_t* c) { paint_foliage(c, pad, rng); }});
    add_rock(rock.ledge, 730, 84);
    return parts;
}

} // namespace

MonoImage paint_foreground(RgbImage& picture, int first_column)
{
    // A fixed seed makes the same tree and rock come out on every run.
    Prng rng(0x50494E45ull);
    Outcrop rock = make_outcrop();
    Tree tree = make_tree(rng);
    std::vector<Part> parts = build_parts(rock, tree, rng);

    Surface canvas = make_surface(CAIRO_FORMAT_RGB24, picture.width, picture.height);
    // The parts are painted over the existing picture, so their translucent strokes and soft edges
    // blend with what is already there.
    write_rgb(canvas, picture);
    Surface coverage = make_surface(CAIRO_FORMAT_A8, picture.width, picture.height);
    {
        Context cr = make_context(canvas);
        Context cover = make_context(coverage);
        cairo_set_source_rgba(cover.get(), 0, 0, 0, 1);
        for (const Part& part : parts) {
            part.paint(cr.get());
            part.add_path(cover.get());
            cairo_fill(cover.get());
        }
    }
    picture = read_rgb(canvas);

    Coverage plane = read_coverage(coverage);
    // The mask starts at first_column, which must not exceed the picture's width. Anything painted
    // further left appears in the picture but not in the mask.
    MonoImage mask{picture.width - first_column, picture.height, {}};
    mask.bits.resize(std::size_t(mask.width) * mask.height);
    // Mask column 0 stands for picture column first_column. A pixel is set from half coverage
    // upwards: a coverage byte of 127 gives 0 and 128 gives 1.
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x)
            mask.bits[std::size_t(y) * mask.width + x] = plane.at(first_column + x, y) >= 0.5f ? 1 : 0;
    return mask;
}
