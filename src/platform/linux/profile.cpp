#include "platform/linux/profile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/platform.h"
#include "platform/linux/ini_file.h"
#include "platform/linux/text_file.h"

namespace zendrel {

namespace {

constexpr const char* kSettingsFile = "control.ini";
constexpr const char* kOwnFolder = "/zendrel-saver";

// $XDG_CONFIG_HOME, or ~/.config where that is not an absolute path; empty without a home.
std::string ConfigFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/') return config;
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.config";
  return {};
}

// Only the one file is ours to keep; any other name, a path above all, is refused.
std::string PathOf(const std::string& file) {
  if (file != kSettingsFile) return {};
  const std::string config = ConfigFolder();
  return config.empty() ? std::string() : config + kOwnFolder + "/" + file;
}

// Settings may say things about the user: only they may look into a folder we make.
bool MakeFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) == 0) return chmod(path.c_str(), 0700) == 0;
  return errno == EEXIST;
}

}  // namespace

std::optional<std::string> linux_os::ReadProfileValue(const std::string& file,
                                                 const std::string& section,
                                                 const std::string& key, bool& section_found) {
  section_found = false;
  const std::string path = PathOf(file);
  if (path.empty()) return std::nullopt;
  const std::optional<std::string> text = ReadFileText(path);
  if (!text) return std::nullopt;
  return ReadIniValue(*text, section, key, section_found);
}

std::string platform::GetProfileString(const std::string& file, const std::string& section,
                                       const std::string& key, const std::string& default_value) {
  bool section_found = false;
  return linux_os::ReadProfileValue(file, section, key, section_found).value_or(default_value);
}

bool platform::WriteProfileString(const std::string& file, const std::string& section,
                                  const std::string& key, const std::string& value) {
  const std::string path = PathOf(file);
  if (path.empty()) return false;
  const std::string config = ConfigFolder();
  if (!MakeFolder(config) || !MakeFolder(config + kOwnFolder)) return false;
  return linux_os::EditFile(path, [&](std::string_view text) {
    return linux_os::SetIniValue(text, section, key, value);
  });
}

}  // namespace zendrel
