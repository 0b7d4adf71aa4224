/*
 * Compresses an RGB picture to JPEG in memory with libjpeg and turns the library's errors into a
 * C++ exception. on_error stores the message and jumps back to the setjmp point in encode_jpeg,
 * which cleans up and throws; the throw happens there so that no exception has to pass through C
 * code.
 */
#include "jpeg_writer.h"

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE and size_t declared first
#include <cstdlib>
#include <jpeglib.h>
#include <stdexcept>
#include <string>

namespace {

// base must stay the first member: libjpeg hands back a pointer to it, which on_error casts to the
// whole struct.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg's default handler exits the process; jump back instead so the
// caller gets an exception it can report.
[[noreturn]] void on_error(j_common_ptr cinfo)
{
    auto* errors = reinterpret_cast<ErrorManager*>(cinfo->err);
    errors->base.format_message(cinfo, errors->message);
    std::longjmp(errors->jump, 1);
}

} // namespace

std::vector<std::uint8_t> encode_jpeg(const RgbImage& image, int quality, int density_dpi)
{
    jpeg_compress_struct cinfo{};
    ErrorManager errors{};
    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = on_error;

    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Must run before the first call that can fail, as on_error needs a filled jump buffer.
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        throw std::runtime_error(std::string("JPEG encoding failed: ") + errors.message);
    }

    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(image.width);
    cinfo.image_height = JDIMENSION(image.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Needs in_color_space set first, and resets the density fields, so the JFIF settings come
    // after it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.write_JFIF_header = TRUE;
    cinfo.JFIF_major_version = 1;
    cinfo.JFIF_minor_version = 1;
    cinfo.density_unit = 1; // dots per inch
    cinfo.X_density = UINT16(density_dpi);
    cinfo.Y_density = UINT16(density_dpi);

    jpeg_start_compress(&cinfo, TRUE);
    static_assert(sizeof(Rgb) == 3, "rows are handed to libjpeg as packed RGB");
    while (cinfo.next_scanline < cinfo.image_height) {
        auto* row = const_cast<JSAMPLE*>(reinterpret_cast<const JSAMPLE*>(&image.at(0, int(cinfo.next_scanline))));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);

    // The size is final only after jpeg_finish_compress, and the buffer stays the caller's to free
    // once copied.
    std::vector<std::uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}
