/*
 * Opens the FluidSynth shared library at run time and fills a table of function pointers by
 * looking up each name on the header's list. A complete table is kept for the life of the process,
 * and later calls return it at once.
 */
#include "platform/linux/fluid_library.h"

#include <dlfcn.h>

namespace zendrel::linux_os {

namespace {

// The soname that the package depends on.
constexpr const char* kSoname = "libfluidsynth.so.3";

std::string DlError() {
  const char* reason = dlerror();
  return reason ? reason : "unknown reason";
}

}  // namespace

const FluidLibrary* LoadFluidLibrary(std::string& error) {
  static FluidLibrary library;
  static bool loaded = false;
  // Only success is remembered: after a failure the next call tries again from the start.
  if (loaded) return &library;
  void* handle = dlopen(kSoname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    error = "FluidSynth could not be loaded: " + DlError();
    return nullptr;
  }
  // Filled apart from the static table, which therefore never holds a partial set.
  FluidLibrary found;
  bool complete = true;
// The first missing name stops the lookups, so the error tells of that one.
#define ZENDREL_FLUID_LOOKUP(name)                                                     \
  if (complete) {                                                                      \
    found.name = reinterpret_cast<decltype(found.name)>(dlsym(handle, #name));         \
    if (!found.name) {                                                                 \
      error = "FluidSynth has no " #name ": " + DlError();                             \
      complete = false;                                                                \
    }                                                                                  \
  }
  ZENDREL_FLUID_FUNCTIONS(ZENDREL_FLUID_LOOKUP)
#undef ZENDREL_FLUID_LOOKUP
  if (!complete) {
    dlclose(handle);
    return nullptr;
  }
  library = found;
  loaded = true;
  return &library;
}

}  // namespace zendrel::linux_os
