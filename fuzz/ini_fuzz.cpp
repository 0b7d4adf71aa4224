// Any text and names: reading never fails, and a write changes the one value alone. The
// input is the section, the key and the value on its first three lines, then the text.
// A plain model of what a reader sees in a text checks both the reader and the writer.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/ini_file.h"
#include "reference.h"

namespace {

using zendrel::fuzz::Require;

std::string_view TakeLine(std::string_view& input) {
  const std::size_t end = input.find('\n');
  const std::string_view line = input.substr(0, end);
  input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
  return line;
}

std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string Lower(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  }
  return result;
}

// What a reader sees: of each section name the first section, of each key in it the
// first entry; names in lower case, values trimmed.
using Values = std::map<std::string, std::map<std::string, std::string>>;

Values Model(std::string_view text) {
  Values values;
  std::map<std::string, std::string>* section = nullptr;
  while (!text.empty()) {
    std::string_view line = TakeLine(text);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::string_view content = Trim(line);
    if (content.empty() || content.front() == ';') continue;
    if (content.front() == '[') {
      const std::size_t close = content.find(']');
      if (close == std::string_view::npos) continue;
      const auto [at, added] = values.try_emplace(Lower(Trim(content.substr(1, close - 1))));
      section = added ? &at->second : nullptr;
      continue;
    }
    const std::size_t equals = content.find('=');
    if (equals == std::string_view::npos || section == nullptr) continue;
    section->try_emplace(Lower(Trim(content.substr(0, equals))),
                         std::string(Trim(content.substr(equals + 1))));
  }
  return values;
}

// Whether a write can keep the names and the value so that they read back the same.
bool Storable(std::string_view section, std::string_view key, std::string_view value) {
  for (const std::string_view part : {section, key, value}) {
    if (part.find_first_of("\r\n") != std::string_view::npos || Trim(part) != part) return false;
  }
  return section.find(']') == std::string_view::npos && !key.empty() &&
         key.find('=') == std::string_view::npos && key.front() != ';' && key.front() != '[';
}

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (const zendrel::linux_os::IniLine& line : zendrel::linux_os::SplitIniLines(text)) {
    lines.push_back(line.text);
  }
  return lines;
}

// The old lines are all in the new text in their order: one of them changed in place,
// or one or two new lines added between them.
bool KeepsEveryOtherLine(std::string_view old_text, std::string_view new_text) {
  const std::vector<std::string_view> before = Lines(old_text), after = Lines(new_text);
  if (after.size() == before.size()) {
    int changed = 0;
    for (std::size_t i = 0; i < before.size(); ++i) changed += before[i] != after[i];
    return changed <= 1;
  }
  if (after.size() < before.size() + 1 || after.size() > before.size() + 2) return false;
  std::size_t next = 0;
  for (const std::string_view line : after) {
    if (next < before.size() && line == before[next]) ++next;
  }
  return next == before.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string_view section = TakeLine(input), key = TakeLine(input),
                         value = TakeLine(input), text = input;

  const Values before = Model(text);
  const auto seen_section = before.find(Lower(section));
  bool section_found = false;
  const std::optional<std::string> old_value =
      zendrel::linux_os::ReadIniValue(text, section, key, section_found);
  Require(section_found == (seen_section != before.end()));
  if (seen_section != before.end()) {
    const auto seen_key = seen_section->second.find(Lower(key));
    Require(old_value == (seen_key == seen_section->second.end()
                              ? std::nullopt
                              : std::optional<std::string>(seen_key->second)));
  } else {
    Require(!old_value);
  }

  const std::optional<std::string> written = zendrel::linux_os::SetIniValue(text, section, key, value);
  Require(written.has_value() == Storable(section, key, value));
  if (!written) return 0;
  Require(zendrel::linux_os::ReadIniValue(*written, section, key, section_found) == value);
  Require(section_found);
  // Every other section and key keeps its value.
  Values expected = before;
  expected[Lower(section)][Lower(key)] = std::string(value);
  Require(Model(*written) == expected);
  Require(KeepsEveryOtherLine(text, *written));
  // Writing what is there already changes nothing.
  Require(zendrel::linux_os::SetIniValue(*written, section, key, value) == *written);
  return 0;
}
