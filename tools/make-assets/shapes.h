#pragma once

#include <cairo.h>
#include <cmath>
#include <vector>

struct Vec2 {
    double x = 0;
    double y = 0;
};

inline Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
inline Vec2 operator*(Vec2 a, double k) { return {a.x * k, a.y * k}; }
inline double length(Vec2 a) { return std::hypot(a.x, a.y); }
inline Vec2 normalised(Vec2 a)
{
    double l = length(a);
    return l > 0 ? a * (1 / l) : Vec2{1, 0};
}
inline Vec2 perpendicular(Vec2 a) { return {-a.y, a.x}; }
inline Vec2 lerp(Vec2 a, Vec2 b, double t) { return a + (b - a) * t; }
inline Vec2 rotated(Vec2 a, double angle)
{
    double c = std::cos(angle);
    double s = std::sin(angle);
    return {a.x * c - a.y * s, a.x * s + a.y * c};
}

using Polyline = std::vector<Vec2>;

// Samples a Catmull-Rom curve through the points (open, passing every point).
Polyline smooth_curve(const Polyline& points, int samples_per_segment);

// Outline of a stroke with a width for every centre-line point, with round
// ends. Points go down the left side, round the end, and back up the right.
Polyline tapered_outline(const Polyline& centre, const std::vector<double>& widths);

void add_polygon(cairo_t* cr, const Polyline& points);

// Same, but always wound counter-clockwise on screen, so that several
// polygons in one path fill as their union under the nonzero rule.
void add_polygon_ccw(cairo_t* cr, const Polyline& points);

// Samples a closed Catmull-Rom curve through the points.
Polyline smooth_closed_curve(const Polyline& points, int samples_per_segment);

void add_circle(cairo_t* cr, Vec2 centre, double radius);
