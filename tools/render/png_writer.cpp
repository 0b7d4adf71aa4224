/*
 * Encodes a bitmap with libpng into a ".part" file beside the target and renames it only after the
 * data has been flushed without error. Failures throw an Exception, and those after the temporary
 * file is opened remove it first.
 */
#include "png_writer.h"

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <memory>

#include <png.h>

#include "ui/exception.h"

namespace zendrel::render {

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

void Encode(const Bitmap& image, std::FILE* file) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    throw Exception("out of memory for the PNG encoder");
  }
  // libpng reports errors by jumping back here. Neither pointer changes after this point, so both
  // are still valid to destroy.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw Exception("PNG encoding failed");
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, image.Width(), image.Height(), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Rows hold blue first: bytes 10, 20, 30 are written as red 30, green 20, blue 10.
  png_set_bgr(png);
  for (int y = 0; y < image.Height(); ++y) {
    png_write_row(png, image.ScanLine(y));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
}

}  // namespace

void WritePng(const Bitmap& image, const std::string& path) {
  if (image.Width() == 0 || image.Height() == 0) throw Exception("the image is empty");
  const std::string temporary = path + ".part";
  {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(temporary.c_str(), "wb"));
    if (!file) throw Exception("cannot create " + temporary);
    try {
      Encode(image, file.get());
    } catch (...) {
      // Closed before removal, as some platforms refuse to delete an open file.
      file.reset();
      std::remove(temporary.c_str());
      throw;
    }
    // Buffered bytes may fail only now, for example on a full disk.
    if (std::fflush(file.get()) != 0 || std::ferror(file.get())) {
      file.reset();
      std::remove(temporary.c_str());
      throw Exception("cannot write " + temporary);
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) {
    std::remove(temporary.c_str());
    throw Exception("cannot rename " + temporary + " to " + path + ": " + error.message());
  }
}

}  // namespace zendrel::render
