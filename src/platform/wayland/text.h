#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/font_cache.h"
#include "platform/platform.h"

namespace zendrel::wayland {

struct TextLibrary;
struct LoadedFont;

// 32-bit pixels laid out as wl_shm's XRGB8888 keeps them: blue, green, red and an unused
// byte. The first row and the stride are 4-byte aligned, as a wl_shm buffer's are.
struct PixelTarget {
  std::uint8_t* first_row = nullptr;
  std::ptrdiff_t stride = 0;
  int width = 0;
  int height = 0;
};

// Text in our own pixels, the same pixels that Xft and the X server draw on X11: the font
// chosen and its glyphs made as Xft makes them, the glyphs blended as the server's
// RENDER blends them. Needs no display.
class TextRenderer {
 public:
  TextRenderer();
  ~TextRenderer();
  TextRenderer(const TextRenderer&) = delete;
  TextRenderer& operator=(const TextRenderer&) = delete;

  // One line, transparent, its cell's top-left at (x, y), clipped to the target.
  void Draw(const PixelTarget& target, const platform::TextFont& font, int x, int y,
            std::string_view latin1_line);
  int Width(const platform::TextFont& font, std::string_view latin1_line);
  int LineHeight(const platform::TextFont& font);

 private:
  LoadedFont* FontFor(const platform::TextFont& font);

  // The fonts go first: their faces belong to the library.
  std::unique_ptr<TextLibrary> library_;
  platform::FontCache<std::unique_ptr<LoadedFont>> fonts_;
};

}  // namespace zendrel::wayland
