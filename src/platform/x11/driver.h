#pragma once

#include "platform/display_driver.h"

namespace zendrel::x11 {

// The display calls on an X server.
const platform::DisplayDriver& Driver();

}  // namespace zendrel::x11
