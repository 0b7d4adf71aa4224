#include <time.h>

#include <cerrno>
#include <cstdint>

#include "platform/platform.h"

namespace zendrel {

std::uint64_t platform::TickCount() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000 +
         static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
}

void platform::Sleep(int milliseconds) {
  if (milliseconds <= 0) return;
  timespec left{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000};
  // A signal cuts the sleep short; the rest is still owed, unless it asked us to end.
  while (nanosleep(&left, &left) != 0 && errno == EINTR && !EndRequested()) {
  }
}

}  // namespace zendrel
