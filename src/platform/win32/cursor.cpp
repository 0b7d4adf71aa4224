/*
 * Forwards cursor calls to Win32; a failed position query gives a default point.
 */
#include "platform/win32/win32_state.h"

namespace zendrel {

int platform::ShowCursor(bool show) { return ::ShowCursor(show ? TRUE : FALSE); }

platform::Point platform::GetCursorPos() {
  POINT point{};
  if (!::GetCursorPos(&point)) return {};
  return {point.x, point.y};
}

}  // namespace zendrel
