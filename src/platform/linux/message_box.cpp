#include "platform/platform.h"

namespace zendrel {

// X has no message box of its own: the system draws its box as a window of ours.
bool platform::ShowNativeMessageBox(const std::string&, const std::string&, bool) { return false; }

}  // namespace zendrel
