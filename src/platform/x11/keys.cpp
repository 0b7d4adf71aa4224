#include "platform/x11/keys.h"

#include <X11/Xutil.h>

#include <cstring>

#include "platform/x11/x11_state.h"

namespace zendrel {

// XLookupString gives the keysym of the key's level in its group as Xlib follows the
// server's keyboard map; its bytes are only Latin-1, so the text comes from the keysym.
void x11::TextOf(const XKeyEvent& key, linux_os::Typed& typed) {
  XKeyEvent copy = key;  // XLookupString takes a non-const event
  char bytes[8];
  KeySym keysym = NoSymbol;
  XLookupString(&copy, bytes, sizeof bytes, &keysym, nullptr);
  x11::State().key_text.Press(static_cast<std::uint32_t>(keysym),
                              (key.state & ControlMask) != 0, typed);
  // What a key types may be part of a password.
  explicit_bzero(bytes, sizeof bytes);
  explicit_bzero(&keysym, sizeof keysym);
  explicit_bzero(&copy, sizeof copy);
}

}  // namespace zendrel
