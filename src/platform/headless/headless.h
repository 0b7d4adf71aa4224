#pragma once

#include <string>

// Controls of the in-memory platform, for tests and headless tools.
namespace zendrel::headless {

void SetScreenSize(int width, int height);
void SetTempPath(const std::string& path);

}  // namespace zendrel::headless
