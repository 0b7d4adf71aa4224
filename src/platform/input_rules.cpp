/*
 * Turns raw input into Win32 message values: keysyms into virtual-key codes, a press or release
 * into a complete message, held buttons and modifiers into wParam bits. These keep no state. The
 * double-click rule does: each call compares the new press with the one it remembers, then
 * replaces or clears that memory.
 */
#include "platform/input_rules.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <cstdlib>

namespace zendrel::platform {

namespace {

constexpr std::uint32_t kDoubleClickMs = 500;
constexpr int kDoubleClickDistance = 4;

constexpr std::uintptr_t MK_LBUTTON = 0x0001;
constexpr std::uintptr_t MK_RBUTTON = 0x0002;
constexpr std::uintptr_t MK_SHIFT = 0x0004;
constexpr std::uintptr_t MK_CONTROL = 0x0008;
constexpr std::uintptr_t MK_MBUTTON = 0x0010;

struct KeyMapping {
  std::uint32_t keysym;
  std::uintptr_t virtual_key;
};

// Left and right modifiers share one code, and Meta counts as Alt.
constexpr KeyMapping kKeys[] = {
    {XKB_KEY_BackSpace, VK_BACK},
    {XKB_KEY_Tab, 0x09},
    {XKB_KEY_Return, VK_RETURN},
    {XKB_KEY_Escape, VK_ESCAPE},
    {XKB_KEY_space, VK_SPACE},
    {XKB_KEY_Left, 0x25},
    {XKB_KEY_Up, 0x26},
    {XKB_KEY_Right, 0x27},
    {XKB_KEY_Down, 0x28},
    {XKB_KEY_Shift_L, 0x10},
    {XKB_KEY_Shift_R, 0x10},
    {XKB_KEY_Control_L, 0x11},
    {XKB_KEY_Control_R, 0x11},
    {XKB_KEY_Alt_L, VK_MENU},
    {XKB_KEY_Alt_R, VK_MENU},
    {XKB_KEY_Meta_L, VK_MENU},
    {XKB_KEY_Meta_R, VK_MENU},
};

}  // namespace

std::uintptr_t VirtualKeyForKeysym(std::uint32_t keysym) {
  // Both cases give the capital's code: keysym c is 'A' + 2, so 'C', the same as keysym C.
  if (keysym >= XKB_KEY_a && keysym <= XKB_KEY_z) return 'A' + (keysym - XKB_KEY_a);
  if (keysym >= XKB_KEY_A && keysym <= XKB_KEY_Z) return 'A' + (keysym - XKB_KEY_A);
  if (keysym >= XKB_KEY_0 && keysym <= XKB_KEY_9) return '0' + (keysym - XKB_KEY_0);
  if (keysym >= XKB_KEY_F1 && keysym <= XKB_KEY_F12) return 0x70 + (keysym - XKB_KEY_F1);
  for (const KeyMapping& key : kKeys) {
    if (key.keysym == keysym) return key.virtual_key;
  }
  return 0;
}

Message KeyMessage(WindowHandle window, std::uintptr_t virtual_key, bool alt_held, bool down) {
  const bool system = alt_held || virtual_key == VK_MENU || virtual_key == VK_F10;
  Message message{window, 0, virtual_key, 0};
  message.message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN)
                         : (system ? WM_SYSKEYUP : WM_KEYUP);
  // A repeat count of one; a release has the previous-state and transition bits.
  message.lparam = down ? 1 : static_cast<std::intptr_t>(0xC0000001u);
  return message;
}

std::uintptr_t MouseKeys(const MouseState& state) {
  std::uintptr_t keys = 0;
  if (state.left) keys |= MK_LBUTTON;
  if (state.right) keys |= MK_RBUTTON;
  if (state.shift) keys |= MK_SHIFT;
  if (state.control) keys |= MK_CONTROL;
  if (state.middle) keys |= MK_MBUTTON;
  return keys;
}

bool DoubleClickRule::IsDoubleClick(WindowHandle window, std::uint32_t time_ms, int x, int y) {
  // The unsigned difference survives a wrap of the clock: a press at 0xFFFFFF00 and one at 0x64
  // are 356 ms apart, within the limit. Distance is taken per axis and inclusively, so 4 pixels
  // still count and 5 do not.
  const bool second = first_.window == window && time_ms - first_.time_ms <= kDoubleClickMs &&
                      std::abs(x - first_.x) <= kDoubleClickDistance &&
                      std::abs(y - first_.y) <= kDoubleClickDistance;
  // Clearing after a hit keeps a third quick press from pairing with the second; after a miss,
  // this press becomes the new first one.
  first_ = second ? Click{} : Click{window, time_ms, x, y};
  return second;
}

}  // namespace zendrel::platform
