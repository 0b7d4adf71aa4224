/*
 * Keeps profile settings in one in-memory map, so reading and writing them touches no file. The
 * platform calls are thin layers over the headless ones: a read falls back to the caller's default
 * when there is no entry, and a write stores its value unless failing writes were switched on.
 * Everything works on the one object behind P().
 */
#include <algorithm>
#include <map>
#include <tuple>

#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace zendrel {

namespace {

using Name = std::tuple<std::string, std::string, std::string>;  // file, section, key

// As Windows matches them; and only ASCII, as the INI editor of the Linux build does.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return text;
}

// Store and lookup both build their key here, so App.INI and app.ini reach one entry; values keep
// their case.
Name NameOf(const std::string& file, const std::string& section, const std::string& key) {
  return {Lower(file), Lower(section), Lower(key)};
}

struct Profiles {
  std::map<Name, std::string> values;
  bool writes_fail = false;
};

Profiles& P() {
  static Profiles profiles;
  return profiles;
}

}  // namespace

void headless::SetProfileString(const std::string& file, const std::string& section,
                                const std::string& key, const std::string& value) {
  P().values[NameOf(file, section, key)] = value;
}

std::optional<std::string> headless::ProfileString(const std::string& file,
                                                   const std::string& section,
                                                   const std::string& key) {
  const auto it = P().values.find(NameOf(file, section, key));
  // An entry holding an empty string is still found, so it wins over the caller's default.
  if (it == P().values.end()) return std::nullopt;
  return it->second;
}

void headless::SetProfileWritesFail(bool fail) { P().writes_fail = fail; }

// Replaces the whole object, which switches failing writes off again as well.
void headless::ClearProfiles() { P() = Profiles{}; }

std::string platform::GetProfileString(const std::string& file, const std::string& section,
                                       const std::string& key, const std::string& default_value) {
  return headless::ProfileString(file, section, key).value_or(default_value);
}

bool platform::WriteProfileString(const std::string& file, const std::string& section,
                                  const std::string& key, const std::string& value) {
  if (P().writes_fail) return false;
  headless::SetProfileString(file, section, key, value);
  return true;
}

}  // namespace zendrel
