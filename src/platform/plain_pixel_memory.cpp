#include "platform/platform.h"

namespace zendrel {

// For platforms whose huge pages need rights that a screen saver does not have, and for
// the headless one, whose bitmaps no tick reads under a deadline.
std::uint8_t* platform::AllocatePixels(std::size_t bytes) { return new std::uint8_t[bytes]; }

void platform::FreePixels(std::uint8_t* pixels, std::size_t) noexcept { delete[] pixels; }

}  // namespace zendrel
