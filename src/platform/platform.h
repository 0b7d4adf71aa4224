#pragma once

#include <string>

// The seam between the system and the operating system. One implementation per OS is
// linked in; the system includes only this header.
namespace zendrel::platform {

struct ScreenSize {
  int width = 0;
  int height = 0;
};

// The primary screen's size in pixels.
ScreenSize GetScreenSize();

// The user's temp folder, ending in a path separator; empty when there is none.
std::string TempPath();

}  // namespace zendrel::platform
