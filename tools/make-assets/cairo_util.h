#pragma once

#include "raster.h"

#include <cairo.h>
#include <memory>
#include <vector>

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct PatternDeleter {
    void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;
using Pattern = std::unique_ptr<cairo_pattern_t, PatternDeleter>;

// Throws std::runtime_error if cairo could not create the surface.
Surface make_surface(cairo_format_t format, int width, int height);
Context make_context(const Surface& surface);

// Coverage planes in [0, 1], row-major, same size as their image.
struct Coverage {
    int width = 0;
    int height = 0;
    std::vector<float> values;

    float at(int x, int y) const { return values[std::size_t(y) * width + x]; }
};

// Reads an A8 surface.
Coverage read_coverage(const Surface& a8);

// Opaque ARGB32/RGB24 surface to RGB pixels and back.
RgbImage read_rgb(const Surface& surface);
void write_rgb(const Surface& surface, const RgbImage& image);

// Three box passes approximate a Gaussian blur; used for clouds and glows.
void blur(Coverage& plane, int radius);

void set_rgb(cairo_t* cr, double r, double g, double b, double alpha = 1.0);
