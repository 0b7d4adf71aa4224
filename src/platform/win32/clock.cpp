#include "platform/win32/win32_state.h"

namespace zendrel {

std::uint64_t platform::TickCount() { return GetTickCount64(); }

void platform::Sleep(int milliseconds) {
  if (milliseconds <= 0) return;
  // A request to end cuts the pause short.
  const HANDLE end = win32::EndEvent();
  if (end == nullptr) {
    ::Sleep(static_cast<DWORD>(milliseconds));
    return;
  }
  WaitForSingleObject(end, static_cast<DWORD>(milliseconds));
}

}  // namespace zendrel
