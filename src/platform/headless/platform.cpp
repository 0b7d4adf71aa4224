#include <filesystem>
#include <system_error>

#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace zendrel {

namespace {

platform::ScreenSize g_screen{1024, 768};
std::string g_temp_path;
bool g_temp_path_set = false;

}  // namespace

void headless::SetScreenSize(int width, int height) { g_screen = {width, height}; }

void headless::SetTempPath(const std::string& path) {
  g_temp_path = path;
  g_temp_path_set = true;
}

platform::ScreenSize platform::GetScreenSize() { return g_screen; }

std::string platform::TempPath() {
  if (g_temp_path_set) return g_temp_path;
  std::error_code error;
  std::filesystem::path path = std::filesystem::temp_directory_path(error);
  if (error) return {};
  std::string text = path.string();
  const char separator = static_cast<char>(std::filesystem::path::preferred_separator);
  if (!text.empty() && text.back() != separator && text.back() != '/') text += separator;
  return text;
}

}  // namespace zendrel
