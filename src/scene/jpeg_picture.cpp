#include "scene/jpeg_picture.h"

#include <csetjmp>
#include <cstdio>
#include <string>

#include <jpeglib.h>

#include "ui/exception.h"

namespace zendrel {

namespace {

// libjpeg reports fatal errors through a callback that must not return; we jump back
// to the caller and turn the message into an exception there, outside libjpeg's frames.
struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void OnError(j_common_ptr info) {
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, errors->message);
  std::longjmp(errors->jump, 1);
}

void OnMessage(j_common_ptr, int) {}

// Runs libjpeg on the bytes; with target null it reads only the header.
void RunDecoder(const std::uint8_t* data, std::size_t size, int& width, int& height,
                Bitmap* target) {
  jpeg_decompress_struct info{};
  ErrorManager errors{};
  info.err = jpeg_std_error(&errors.pub);
  errors.pub.error_exit = OnError;
  errors.pub.emit_message = OnMessage;
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    throw EInvalidGraphic(std::string("JPEG error: ") + errors.message);
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  width = static_cast<int>(info.image_width);
  height = static_cast<int>(info.image_height);
  if (width > kMaxBitmapSide || height > kMaxBitmapSide ||
      static_cast<long long>(width) * height > kMaxPicturePixels) {
    jpeg_destroy_decompress(&info);
    throw EInvalidGraphic("JPEG error: picture too large");
  }
  if (target != nullptr) {
    // Same samples as the default RGB output, stored in our bitmaps' byte order.
    info.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&info);
    *target = Bitmap::ForOverwrite(static_cast<int>(info.output_width),
                                   static_cast<int>(info.output_height));
    while (info.output_scanline < info.output_height) {
      JSAMPROW row = target->ScanLine(static_cast<int>(info.output_scanline));
      jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
  }
  jpeg_destroy_decompress(&info);
}

}  // namespace

Bitmap DecodeJpeg(const std::uint8_t* data, std::size_t size) {
  int width = 0, height = 0;
  Bitmap image;
  RunDecoder(data, size, width, height, &image);
  return image;
}

void JpegPicture::LoadFromBytes(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  int width = 0, height = 0;
  RunDecoder(bytes.data(), bytes.size(), width, height, nullptr);
  bytes_ = std::move(bytes);
  width_ = width;
  height_ = height;
  image_.reset();
}

const Bitmap& JpegPicture::Image() {
  if (!image_) image_ = DecodeJpeg(bytes_.data(), bytes_.size());
  return *image_;
}

}  // namespace zendrel
