// Any bytes: the decoder either returns a bitmap that every row access can read, or
// throws its own error. Sanitizers catch every read or write out of bounds.
#include <cstddef>
#include <cstdint>

#include "scene/bmp_decoder.h"
#include "ui/exception.h"

// Keeps the reads from being optimised away.
volatile unsigned g_checksum;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    zendrel::Bitmap bitmap = zendrel::DecodeBmp(data, size);
    unsigned sum = 0;
    for (int y = 0; y < bitmap.Height(); ++y) sum += bitmap.Pixel(bitmap.Width() - 1, y).g;
    // Converting a forged giant costs time that finds nothing new.
    if (static_cast<long long>(bitmap.Width()) * bitmap.Height() <= (1 << 20)) {
      bitmap.SetPixelFormat(zendrel::PixelFormat::pf24bit);
      sum += bitmap.ScanLine(bitmap.Height() - 1)[3 * bitmap.Width() - 1];
    }
    g_checksum = sum;
  } catch (const zendrel::EInvalidGraphic&) {
  }
  return 0;
}
