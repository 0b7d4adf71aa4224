#include "platform/x11/keys.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstring>

#include "platform/platform.h"

namespace zendrel {

namespace {

// Windows virtual-key codes of the keys that have one here.
struct KeyMapping {
  KeySym keysym;
  std::uintptr_t virtual_key;
};

constexpr KeyMapping kKeys[] = {
    {XK_BackSpace, 0x08},
    {XK_Tab, 0x09},
    {XK_Return, platform::VK_RETURN},
    {XK_Escape, platform::VK_ESCAPE},
    {XK_space, platform::VK_SPACE},
    {XK_Left, 0x25},
    {XK_Up, 0x26},
    {XK_Right, 0x27},
    {XK_Down, 0x28},
    {XK_Shift_L, 0x10},
    {XK_Shift_R, 0x10},
    {XK_Control_L, 0x11},
    {XK_Control_R, 0x11},
    {XK_Alt_L, platform::VK_MENU},
    {XK_Alt_R, platform::VK_MENU},
    {XK_Meta_L, platform::VK_MENU},
    {XK_Meta_R, platform::VK_MENU},
};

}  // namespace

std::uintptr_t x11::VirtualKeyFor(KeySym keysym) {
  if (keysym >= XK_a && keysym <= XK_z) return 'A' + (keysym - XK_a);
  if (keysym >= XK_A && keysym <= XK_Z) return 'A' + (keysym - XK_A);
  if (keysym >= XK_0 && keysym <= XK_9) return '0' + (keysym - XK_0);
  if (keysym >= XK_F1 && keysym <= XK_F12) return 0x70 + (keysym - XK_F1);
  for (const KeyMapping& key : kKeys) {
    if (key.keysym == keysym) return key.virtual_key;
  }
  return 0;
}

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
