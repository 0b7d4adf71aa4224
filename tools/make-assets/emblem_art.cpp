/*
 * Draws the emblem as pure coverage on an A8 surface and adds colour only at the end. Overlapping
 * strokes have merged by then, so each pixel is a mix of paper and ink and nothing else. The rings
 * and the monogram are drawn once, and the scrolls twice, the second time through a mirroring
 * transform that must therefore come last.
 */
#include "emblem_art.h"

#include "asset_formats.h"
#include "cairo_util.h"
#include "colour.h"
#include "shapes.h"

namespace {

const Colour ink{140, 10, 20};
const Colour paper{255, 255, 255};

// A pen stroke that swells in the middle and thins at both ends.
void calligraphic(cairo_t* cr, const Polyline& points, double thin, double thick)
{
    Polyline centre = smooth_curve(points, 8);
    std::vector<double> widths;
    for (std::size_t i = 0; i < centre.size(); ++i) {
        double t = double(i) / double(centre.size() - 1);
        // The sine is 0 at both ends and 1 halfway, so widths of 0.8 and 3.2 give about 2.5 a
        // quarter of the way along.
        widths.push_back(thin + (thick - thin) * std::sin(M_PI * t));
    }
    add_polygon_ccw(cr, tapered_outline(centre, widths));
    cairo_fill(cr);
}

void leaf(cairo_t* cr, Vec2 base, double angle, double size)
{
    Polyline outline;
    for (int i = 0; i < 24; ++i) {
        double t = 2 * M_PI * i / 24;
        // Before rotation the leaf runs from 0 at the base to size at the tip. The last factor is
        // 1.6 at the base and 0.8 at the tip, which puts the broadest part nearer the stalk.
        Vec2 p{size * 0.5 * (1 + std::cos(t)), size * 0.22 * std::sin(t) * (1.2 - 0.4 * std::cos(t))};
        outline.push_back(base + rotated(p, angle));
    }
    add_polygon(cr, outline);
    cairo_fill(cr);
}

void diamond(cairo_t* cr, Vec2 centre, double rx, double ry)
{
    add_polygon(cr, {centre + Vec2{-rx, 0}, centre + Vec2{0, -ry}, centre + Vec2{rx, 0}, centre + Vec2{0, ry}});
    cairo_fill(cr);
}

// One side's scrollwork; the other side is its mirror image.
void scrolls(cairo_t* cr)
{
    calligraphic(cr, {{52, 41}, {42, 36}, {31, 38}, {22, 33}, {16, 26}, {20, 21}, {25, 24}}, 0.8, 3.2);
    calligraphic(cr, {{52, 47}, {42, 53}, {31, 51}, {22, 56}, {16, 63}, {20, 68}, {25, 65}}, 0.8, 3.2);
    leaf(cr, {40, 36.5}, -2.4, 10);
    leaf(cr, {40, 52}, 2.4, 10);
    leaf(cr, {30, 38}, -1.9, 8);
    leaf(cr, {30, 51}, 1.9, 8);
    calligraphic(cr, {{50, 44}, {36, 44}, {22, 44}, {14, 44}}, 0.6, 1.8);
    diamond(cr, {9, 44}, 4, 3);
}

void monogram(cairo_t* cr)
{
    // Top stroke with a curl at its left end.
    calligraphic(cr, {{62, 33}, {64, 28}, {69, 27}, {80, 28.5}, {92, 27.5}, {104, 26}, {110, 25}}, 1.0, 4.2);
    // The diagonal is the heaviest stroke, as a broad pen would make it.
    std::vector<double> widths;
    Polyline diagonal = smooth_curve({{108, 26.5}, {98, 37}, {89, 46}, {80, 55}, {72, 63}}, 8);
    for (std::size_t i = 0; i < diagonal.size(); ++i)
        widths.push_back(6.5 + 2.0 * std::sin(M_PI * double(i) / double(diagonal.size() - 1)));
    add_polygon_ccw(cr, tapered_outline(diagonal, widths));
    cairo_fill(cr);
    // Bottom stroke, curling up at its right end.
    calligraphic(cr, {{70, 63}, {76, 62}, {88, 60.5}, {100, 61.5}, {111, 60}, {116, 56}, {114, 52}}, 1.0, 4.2);
    // The bar across the diagonal.
    calligraphic(cr, {{79, 45.5}, {89, 44.5}, {101, 43.5}}, 1.0, 2.6);
    diamond(cr, {90, 15}, 2.6, 2.2);
    diamond(cr, {90, 73}, 2.6, 2.2);
}

} // namespace

RgbImage make_emblem()
{
    const int w = formats::emblem_width;
    const int h = formats::emblem_height;
    Surface surface = make_surface(CAIRO_FORMAT_A8, w, h);
    {
        Context cr = make_context(surface);
        cairo_set_source_rgba(cr.get(), 0, 0, 0, 1);
        const Vec2 centre{w / 2.0, h / 2.0};
        cairo_set_line_width(cr.get(), 3.2);
        cairo_arc(cr.get(), centre.x, centre.y, 38, 0, 2 * M_PI);
        cairo_stroke(cr.get());
        cairo_set_line_width(cr.get(), 1.1);
        cairo_arc(cr.get(), centre.x, centre.y, 33.2, 0, 2 * M_PI);
        cairo_stroke(cr.get());
        monogram(cr.get());
        scrolls(cr.get());
        // cairo applies the later call to the coordinates first, so x is negated and then moved by
        // w. A point at x = 9 lands at w - 9.
        cairo_translate(cr.get(), w, 0);
        cairo_scale(cr.get(), -1, 1);
        scrolls(cr.get());
    }
    Coverage coverage = read_coverage(surface);
    RgbImage emblem(w, h);
    // Coverage 0 leaves paper and 1 gives ink; at 0.5 the mix is 197.5, 132.5, 137.5 before
    // rounding.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            emblem.at(x, y) = to_rgb(mix(paper, ink, coverage.at(x, y)));
    return emblem;
}
