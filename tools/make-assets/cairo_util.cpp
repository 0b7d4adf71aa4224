/*
 * Creates cairo image surfaces in owning handles and moves pixels between them and the program's
 * own pictures. read_coverage and read_rgb flush the surface before touching its bytes, and
 * write_rgb also marks it dirty afterwards so that cairo drops anything it has cached. blur
 * filters a coverage plane in place and needs no surface.
 */
#include "cairo_util.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

Surface make_surface(cairo_format_t format, int width, int height)
{
    Surface surface(cairo_image_surface_create(format, width, height));
    // cairo reports failure through an error surface rather than a null pointer, so the status has
    // to be asked for. The handle releases that object when the exception unwinds.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot create a cairo surface");
    return surface;
}

Context make_context(const Surface& surface) { return Context(cairo_create(surface.get())); }

Coverage read_coverage(const Surface& a8)
{
    cairo_surface_flush(a8.get());
    Coverage plane;
    plane.width = cairo_image_surface_get_width(a8.get());
    plane.height = cairo_image_surface_get_height(a8.get());
    plane.values.resize(std::size_t(plane.width) * plane.height);
    const unsigned char* data = cairo_image_surface_get_data(a8.get());
    int stride = cairo_image_surface_get_stride(a8.get());
    // Source rows are a stride apart, which may be more than the width, while the plane is packed.
    // A byte of 51 becomes 0.2.
    for (int y = 0; y < plane.height; ++y)
        for (int x = 0; x < plane.width; ++x)
            plane.values[std::size_t(y) * plane.width + x] = float(data[y * stride + x]) / 255.0f;
    return plane;
}

RgbImage read_rgb(const Surface& surface)
{
    cairo_surface_flush(surface.get());
    int width = cairo_image_surface_get_width(surface.get());
    int height = cairo_image_surface_get_height(surface.get());
    RgbImage image(width, height);
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        for (int x = 0; x < width; ++x) {
            std::uint32_t p = row[x];
            // Each pixel is a native-endian word with red in bits 16 to 23, so 0xFF8C0A14 gives
            // 140, 10, 20. The alpha byte is dropped without unpremultiplying, which suits opaque
            // pixels only.
            image.at(x, y) = {std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p)};
        }
    }
    return image;
}

void write_rgb(const Surface& surface, const RgbImage& image)
{
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    int stride = cairo_image_surface_get_stride(surface.get());
    // The bounds come from the image, so the surface must be at least as large and use a 32-bit
    // format.
    for (int y = 0; y < image.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (int x = 0; x < image.width; ++x) {
            Rgb c = image.at(x, y);
            row[x] = 0xFF000000u | std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b;
        }
    }
    cairo_surface_mark_dirty(surface.get());
}

namespace {

// Running-sum box filter along one line, edges clamped.
void box_line(float* line, int count, int step, int radius, std::vector<float>& scratch)
{
    // The result overwrites the line, so the input is copied aside first; otherwise samples
    // leaving the window would already be filtered.
    scratch.resize(std::size_t(count));
    for (int i = 0; i < count; ++i)
        scratch[std::size_t(i)] = line[i * step];
    float sum = 0;
    auto sample = [&](int i) { return scratch[std::size_t(std::clamp(i, 0, count - 1))]; };
    for (int i = -radius; i <= radius; ++i)
        sum += sample(i);
    float scale = 1.0f / float(2 * radius + 1);
    for (int i = 0; i < count; ++i) {
        line[i * step] = sum * scale;
        sum += sample(i + radius + 1) - sample(i - radius);
    }
}

} // namespace

void blur(Coverage& plane, int radius)
{
    if (radius <= 0)
        return;
    std::vector<float> scratch;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < plane.height; ++y)
            box_line(&plane.values[std::size_t(y) * plane.width], plane.width, 1, radius, scratch);
        for (int x = 0; x < plane.width; ++x)
            box_line(&plane.values[std::size_t(x)], plane.height, plane.width, radius, scratch);
    }
}

void set_rgb(cairo_t* cr, double r, double g, double b, double alpha)
{
    cairo_set_source_rgba(cr, r / 255.0, g / 255.0, b / 255.0, alpha);
}
