#include "platform/display_driver.h"
#include "platform/headless/headless.h"

namespace zendrel::platform {

// The tests' programs have the in-memory screen alone.
std::span<const DisplayDriver* const> DisplayDrivers() {
  static const DisplayDriver* const drivers[] = {&headless::Driver()};
  return drivers;
}

}  // namespace zendrel::platform
