/*
 * Builds point lists for smooth curves and tapered strokes and adds polygons and circles to a
 * cairo path. The curve functions only compute points, which can then go to tapered_outline or the
 * polygon functions. Nothing here fills or strokes: the caller does that once the path is
 * complete.
 */
#include "shapes.h"

#include <cstddef>

namespace {

// Gives p1 at t = 0 and p2 at t = 1; p0 and p3 only shape the tangents, so neighbouring segments
// join smoothly.
Vec2 catmull_rom(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, double t)
{
    double t2 = t * t;
    double t3 = t2 * t;
    return (p1 * 2 + (p2 - p0) * t + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * t2 + (p1 * 3 - p0 - p2 * 3 + p3) * t3) * 0.5;
}

} // namespace

// The end points stand in for their missing neighbours. Each segment leaves out its own end, so
// the last point is added separately: 4 points at 8 samples give 25. The input must not be empty.
Polyline smooth_curve(const Polyline& points, int samples_per_segment)
{
    Polyline out;
    std::size_t n = points.size();
    for (std::size_t i = 0; i + 1 < n; ++i) {
        Vec2 p0 = points[i == 0 ? 0 : i - 1];
        Vec2 p3 = points[i + 2 < n ? i + 2 : n - 1];
        for (int s = 0; s < samples_per_segment; ++s)
            out.push_back(catmull_rom(p0, points[i], points[i + 1], p3, double(s) / samples_per_segment));
    }
    out.push_back(points.back());
    return out;
}

// Goes up the left side, round the end, back down the right side and round the start. Needs at
// least one point and a width for each.
Polyline tapered_outline(const Polyline& centre, const std::vector<double>& widths)
{
    std::size_t n = centre.size();
    Polyline left;
    Polyline right;
    for (std::size_t i = 0; i < n; ++i) {
        Vec2 tangent = normalised(centre[i + 1 < n ? i + 1 : i] - centre[i > 0 ? i - 1 : i]);
        double half = 0.5 * widths[i];
        Vec2 normal = perpendicular(tangent);
        left.push_back(centre[i] + normal * half);
        right.push_back(centre[i] - normal * half);
    }
    Polyline outline = left;
    auto add_cap = [&](Vec2 at, Vec2 from, double half) {
        Vec2 d = normalised(from);
        // Steps 0 and 8 would repeat the side points, so only the seven between are added.
        for (int k = 1; k < 8; ++k) {
            double a = M_PI * k / 8;
            outline.push_back(at + rotated(perpendicular(d), -a) * half);
        }
    };
    Vec2 end_dir = normalised(centre[n - 1] - centre[n > 1 ? n - 2 : 0]);
    add_cap(centre[n - 1], end_dir, 0.5 * widths[n - 1]);
    for (std::size_t i = n; i-- > 0;)
        outline.push_back(right[i]);
    Vec2 start_dir = normalised(centre[0] - centre[n > 1 ? 1 : 0]);
    add_cap(centre[0], start_dir, 0.5 * widths[0]);
    return outline;
}

void add_polygon(cairo_t* cr, const Polyline& points)
{
    cairo_move_to(cr, points[0].x, points[0].y);
    for (std::size_t i = 1; i < points.size(); ++i)
        cairo_line_to(cr, points[i].x, points[i].y);
    cairo_close_path(cr);
}

// Shapes wound the same way add up under cairo's default fill rule instead of cancelling where
// they overlap. The square (0,0), (1,0), (1,1), (0,1) sums to 2, so it is reversed.
void add_polygon_ccw(cairo_t* cr, const Polyline& points)
{
    double twice_area = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        Vec2 a = points[i];
        Vec2 b = points[(i + 1) % points.size()];
        twice_area += a.x * b.y - b.x * a.y;
    }
    // With y pointing down, a negative signed area is counter-clockwise on screen.
    if (twice_area <= 0) {
        add_polygon(cr, points);
        return;
    }
    Polyline reversed(points.rbegin(), points.rend());
    add_polygon(cr, reversed);
}

// Indices wrap round, and adding n before subtracting 1 avoids unsigned underflow. The first point
// is not repeated at the end.
Polyline smooth_closed_curve(const Polyline& points, int samples_per_segment)
{
    Polyline out;
    std::size_t n = points.size();
    for (std::size_t i = 0; i < n; ++i)
        for (int s = 0; s < samples_per_segment; ++s)
            out.push_back(catmull_rom(points[(i + n - 1) % n], points[i], points[(i + 1) % n], points[(i + 2) % n],
                double(s) / samples_per_segment));
    return out;
}

void add_circle(cairo_t* cr, Vec2 centre, double radius)
{
    // Without this, cairo would draw a line from the current point to the start of the arc.
    cairo_new_sub_path(cr);
    cairo_arc(cr, centre.x, centre.y, radius, 0, 2 * M_PI);
    cairo_close_path(cr);
}
