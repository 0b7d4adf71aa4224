#pragma once

#include <X11/Xlib.h>

#include <cstdint>

namespace zendrel::x11 {

// The Unicode code point that a key press types, 0 for one that types none.
std::uint32_t CharacterOf(const XKeyEvent& key);

}  // namespace zendrel::x11
