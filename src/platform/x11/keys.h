#pragma once

#include <X11/X.h>

#include <cstdint>

namespace zendrel::x11 {

// The Windows virtual-key code of a key, 0 for keys that have none here.
std::uintptr_t VirtualKeyFor(KeySym keysym);

}  // namespace zendrel::x11
