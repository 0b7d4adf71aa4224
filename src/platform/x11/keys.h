#pragma once

#include <X11/Xlib.h>

#include "platform/linux/key_text.h"

namespace zendrel::x11 {

// What a key press types through the layout as the server has it now, and the compose
// sequences: its Unicode code points, none for a press that types none.
void TextOf(const XKeyEvent& key, linux_os::Typed& typed);

}  // namespace zendrel::x11
