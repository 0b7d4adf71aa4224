#include "platform/display_driver.h"
#include "platform/wayland/driver.h"
#include "platform/x11/driver.h"

namespace zendrel::platform {

// In order of preference: Wayland where the compositor can take the saver, else X11,
// last as the one that serves where nothing else is there (Xwayland included).
std::span<const DisplayDriver* const> DisplayDrivers() {
  static const DisplayDriver* const drivers[] = {&wayland::Driver(), &x11::Driver()};
  return drivers;
}

}  // namespace zendrel::platform
