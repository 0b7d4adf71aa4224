#include "platform/x11/keys.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstring>

#include "platform/platform.h"

namespace zendrel {

std::uint32_t x11::CharacterOf(const XKeyEvent& key) {
  XKeyEvent copy = key;  // XLookupString takes a non-const event
  char typed[8];
  KeySym keysym = NoSymbol;
  const int count = XLookupString(&copy, typed, sizeof typed, &keysym, nullptr);
  std::uint32_t character = 0;
  // Keysyms past Latin-1 carry their code point; XLookupString gives Latin-1 bytes.
  if (keysym >= 0x01000100 && keysym <= 0x0110FFFF) {
    character = static_cast<std::uint32_t>(keysym - 0x01000000);
  } else if (count == 1) {
    character = static_cast<unsigned char>(typed[0]);
  }
  // What a key types may be part of a password.
  explicit_bzero(typed, sizeof typed);
  explicit_bzero(&copy, sizeof copy);
  return character;
}

}  // namespace zendrel
