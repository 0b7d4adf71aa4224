// Any text and names: reading never fails, and a write changes the one value alone. The
// input is the section, the key and the value on its first three lines, then the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/x11/ini_file.h"

namespace {

std::string_view TakeLine(std::string_view& input) {
  const std::size_t end = input.find('\n');
  const std::string_view line = input.substr(0, end);
  input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
  return line;
}

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (const zendrel::x11::IniLine& line : zendrel::x11::SplitIniLines(text)) {
    lines.push_back(line.text);
  }
  return lines;
}

void Require(bool condition) {
  if (!condition) std::abort();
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

  bool section_found = false;
  const std::optional<std::string> old_value =
      zendrel::x11::ReadIniValue(text, section, key, section_found);
  Require(!old_value || section_found);

  const std::optional<std::string> written = zendrel::x11::SetIniValue(text, section, key, value);
  if (!written) return 0;
  Require(zendrel::x11::ReadIniValue(*written, section, key, section_found) == value);
  Require(section_found);
  Require(KeepsEveryOtherLine(text, *written));
  // Writing what is there already changes nothing.
  Require(zendrel::x11::SetIniValue(*written, section, key, value) == *written);
  return 0;
}
