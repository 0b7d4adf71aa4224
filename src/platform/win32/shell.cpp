#include "platform/win32/win32_state.h"

#include <shellapi.h>

namespace zendrel {

// The default action for the address; the result is not looked at.
void platform::ShellOpen(WindowHandle owner, const std::string& address) {
  ShellExecuteA(win32::ToHwnd(owner), nullptr, address.c_str(), "", ".", SW_SHOWNORMAL);
}

}  // namespace zendrel
