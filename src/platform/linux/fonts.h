#pragma once

#include <fontconfig/fontconfig.h>

#include <string>
#include <string_view>

#include "platform/platform.h"

// How our fonts are named to fontconfig and our strings to it, the same whichever
// display draws the text.
namespace zendrel::linux_os {

// A new pattern for the font: its family (the old raster face's stand-in for it), pixel
// size, weight and slant; null when fontconfig has no memory for one. The caller
// destroys it.
FcPattern* TextFontPattern(const platform::TextFont& font);

// Our strings are Latin-1; fontconfig, Xft, X and Wayland titles want UTF-8.
void Latin1ToUtf8(std::string_view latin1, std::string& utf8);

}  // namespace zendrel::linux_os
