/*
 * Prepares text for drawing: a font description becomes a fontconfig search pattern, and Latin-1
 * bytes become UTF-8.
 */
#include "platform/linux/fonts.h"

#include <strings.h>

#include <algorithm>

namespace zendrel::linux_os {

namespace {

// The old raster face has no outline font here; fontconfig's sans is its stand-in.
const char* FamilyFor(const std::string& face) {
  // The result may point into face, so it lasts only as long as that string does; fontconfig makes
  // its own copy.
  return strcasecmp(face.c_str(), "MS Sans Serif") == 0 ? "sans-serif" : face.c_str();
}

}  // namespace

// The caller owns the pattern and frees it with FcPatternDestroy; null means that none could be
// allocated.
FcPattern* TextFontPattern(const platform::TextFont& font) {
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return nullptr;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(FamilyFor(font.face)));
  FcPatternAddDouble(pattern, FC_PIXEL_SIZE, static_cast<double>(std::max(font.pixel_height, 1)));
  FcPatternAddInteger(pattern, FC_WEIGHT, font.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, font.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  return pattern;
}

void Latin1ToUtf8(std::string_view latin1, std::string& utf8) {
  utf8.clear();
  for (const char c : latin1) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      utf8 += c;
    } else {
      // The top two bits go into the first byte and the low six into the second: 0xE9 gives 0xC0 |
      // 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
      utf8 += static_cast<char>(0xC0 | (byte >> 6));
      utf8 += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
}

}  // namespace zendrel::linux_os
