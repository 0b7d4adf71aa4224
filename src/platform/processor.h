#pragma once

namespace zendrel::processor {

// Which vector instructions the processor has, asked once. The compiler answers, not the
// system, so the portable code asks here as the back ends do.
#if defined(__x86_64__) || defined(__i386__)
inline bool HasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}

#endif

}  // namespace zendrel::processor
