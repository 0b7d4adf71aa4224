#include "platform/win32/win32_state.h"

#include <mutex>

namespace zendrel {

// GetTickCount64 came with Vista: on XP the 32-bit count is widened here, one wrap every
// 49.7 days counted as it is seen. The loop reads the clock far more often than that.
std::uint64_t platform::TickCount() {
  static std::mutex guard;
  static DWORD last = 0;
  static std::uint64_t wraps = 0;
  const std::lock_guard<std::mutex> lock(guard);
  const DWORD now = GetTickCount();
  if (now < last) ++wraps;
  last = now;
  return (wraps << 32) | now;
}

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
