/*
 * Copies the image onto a cairo surface and has cairo encode it as a PNG into memory.
 */
#include "png_writer.h"

#include "cairo_util.h"

#include <stdexcept>

namespace {

// Cairo may deliver the PNG in several pieces, so each call adds to the end of the vector that
// encode_png passes as closure.
cairo_status_t append(void* closure, const unsigned char* data, unsigned int length)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

std::vector<std::uint8_t> encode_png(const RgbImage& image)
{
    Surface surface = make_surface(CAIRO_FORMAT_RGB24, image.width, image.height);
    write_rgb(surface, image);
    std::vector<std::uint8_t> out;
    const cairo_status_t status = cairo_surface_write_to_png_stream(surface.get(), append, &out);
    if (status != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error(std::string("cannot write a PNG: ") + cairo_status_to_string(status));
    return out;
}
