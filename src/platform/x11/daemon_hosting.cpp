#include "platform/platform.h"

namespace zendrel {

// XScreenSaver runs its display modes in a window it names.
bool platform::HostsInDaemonWindows() { return true; }

}  // namespace zendrel
