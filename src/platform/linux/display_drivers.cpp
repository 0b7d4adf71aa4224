#include "platform/display_driver.h"
#include "platform/x11/driver.h"

namespace zendrel::platform {

// In order of preference; X11 last, as the one that serves where nothing else is there.
std::span<const DisplayDriver* const> DisplayDrivers() {
  static const DisplayDriver* const drivers[] = {&x11::Driver()};
  return drivers;
}

}  // namespace zendrel::platform
