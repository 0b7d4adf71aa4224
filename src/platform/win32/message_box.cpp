#include "platform/win32/win32_state.h"

namespace zendrel {

// Task-modal: every window of ours takes no input while it shows; topmost, so that it
// comes over the saver window.
bool platform::ShowNativeMessageBox(const std::string& text, const std::string& caption,
                                    bool error_icon) {
  UINT style = MB_OK | MB_TASKMODAL | MB_SETFOREGROUND | MB_TOPMOST;
  if (error_icon) style |= MB_ICONERROR;
  MessageBoxA(nullptr, text.c_str(), caption.c_str(), style);
  return true;
}

}  // namespace zendrel
