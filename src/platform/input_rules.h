#pragma once

#include <cstdint>

#include "platform/platform.h"

// How input becomes Win32's messages where the system speaks X keysyms and Linux button
// codes (X11 and Wayland alike): the key codes, the system keys, the mouse messages'
// key flags and the double click.
namespace zendrel::platform {

// The Windows virtual-key code of a keysym (X's and xkbcommon's numbers are the same), 0
// for keys that have none here.
std::uintptr_t VirtualKeyForKeysym(std::uint32_t keysym);

// The key message of a press or release of the key with that virtual-key code, with or
// without Alt held: an Alt combination, Alt itself and F10 are system keys, as on Windows.
Message KeyMessage(WindowHandle window, std::uintptr_t virtual_key, bool alt_held, bool down);

// Key-state flags of a mouse message's wParam, as Win32 has them.
struct MouseState {
  bool left = false, right = false, middle = false, shift = false, control = false;
};
std::uintptr_t MouseKeys(const MouseState& state);

constexpr int kWheelDelta = 120;

// A second left press soon enough and near enough to the first on the same window makes
// a double click; a third starts over, as on Windows.
class DoubleClickRule {
 public:
  bool IsDoubleClick(WindowHandle window, std::uint32_t time_ms, int x, int y);
  // Another button was pressed, or the window went away.
  void Forget() { first_ = Click{}; }
  WindowHandle window() const { return first_.window; }

 private:
  struct Click {
    WindowHandle window = 0;
    std::uint32_t time_ms = 0;
    int x = 0, y = 0;
  };
  Click first_;
};

}  // namespace zendrel::platform
