#include "platform/platform.h"

namespace zendrel {

// On X11 nothing of the server's reaches a form but through the application's loop,
// which holds back the input and close requests of the windows under a modal form.
void platform::SetWindowEnabled(WindowHandle, bool) {}

}  // namespace zendrel
