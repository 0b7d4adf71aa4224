#include "platform/linux/ini_file.h"

#include <algorithm>
#include <cstddef>

namespace zendrel {

namespace {

using linux_os::IniLine;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return Lower(x) == Lower(y); });
}

IniLine ParseLine(std::string_view text) {
  IniLine line;
  line.text = text;
  const std::string_view content = Trim(text);
  if (content.empty() || content.front() == ';') return line;
  if (content.front() == '[') {
    const std::size_t close = content.find(']');
    if (close == std::string_view::npos) return line;
    line.kind = IniLine::Kind::kSection;
    line.name = Trim(content.substr(1, close - 1));
    return line;
  }
  const std::size_t equals = content.find('=');
  if (equals == std::string_view::npos) return line;
  line.kind = IniLine::Kind::kEntry;
  line.name = Trim(content.substr(0, equals));
  line.value = Trim(content.substr(equals + 1));
  return line;
}

// Where a key of a section is, in the lines of a text.
struct Place {
  const IniLine* section = nullptr;     // the header of the first section of the name
  const IniLine* entry = nullptr;       // the key's first entry in it
  const IniLine* last_entry = nullptr;  // the last entry of that section, of any key
};

Place Locate(const std::vector<IniLine>& lines, std::string_view section, std::string_view key) {
  Place place;
  for (const IniLine& line : lines) {
    if (line.kind == IniLine::Kind::kSection) {
      if (place.section != nullptr) break;
      if (SameName(line.name, section)) place.section = &line;
    } else if (place.section != nullptr && line.kind == IniLine::Kind::kEntry) {
      place.last_entry = &line;
      if (place.entry == nullptr && SameName(line.name, key)) place.entry = &line;
    }
  }
  return place;
}

bool HasBreakOrEndBlanks(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos || Trim(text) != text;
}

bool Storable(std::string_view section, std::string_view key, std::string_view value) {
  if (HasBreakOrEndBlanks(section) || section.find(']') != std::string_view::npos) return false;
  if (key.empty() || HasBreakOrEndBlanks(key) || key.find('=') != std::string_view::npos ||
      key.front() == ';' || key.front() == '[') {
    return false;
  }
  return !HasBreakOrEndBlanks(value);
}

// The ending of the text's first line, so that new lines match the old ones.
std::string_view LineEnding(std::string_view text) {
  const std::size_t end = text.find('\n');
  return end != std::string_view::npos && end > 0 && text[end - 1] == '\r' ? "\r\n" : "\n";
}

// What ends a last line that has no line break yet: a lone CR needs only its LF.
std::string_view Terminator(std::string_view text, std::string_view ending) {
  if (text.empty() || text.back() == '\n') return {};
  return text.back() == '\r' ? "\n" : ending;
}

}  // namespace

std::vector<IniLine> linux_os::SplitIniLines(std::string_view text) {
  std::vector<IniLine> lines;
  // A leading UTF-8 byte-order mark belongs to no line, so that a write keeps it.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(ParseLine(line));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

std::optional<std::string> linux_os::ReadIniValue(std::string_view text, std::string_view section,
                                             std::string_view key, bool& section_found) {
  const std::vector<IniLine> lines = SplitIniLines(text);
  const Place place = Locate(lines, section, key);
  section_found = place.section != nullptr;
  if (place.entry == nullptr) return std::nullopt;
  std::string_view value = place.entry->value;
  // One pair of double quotes around a value is taken off, as Windows' reader does.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value);
}

std::optional<std::string> linux_os::SetIniValue(std::string_view text, std::string_view section,
                                            std::string_view key, std::string_view value) {
  if (!Storable(section, key, value)) return std::nullopt;
  const std::vector<IniLine> lines = SplitIniLines(text);
  const Place place = Locate(lines, section, key);
  const auto offset = [&text](std::string_view part) {
    return static_cast<std::size_t>(part.data() - text.data());
  };
  std::string result(text);
  if (place.entry != nullptr) {
    result.replace(offset(place.entry->value), place.entry->value.size(), value);
    return result;
  }
  const std::string_view ending = LineEnding(text);
  const std::string entry = std::string(key) + "=" + std::string(value);
  if (place.section == nullptr) {
    result += Terminator(text, ending);
    result += "[" + std::string(section) + "]";
    result += ending;
    result += entry;
    result += ending;
    return result;
  }
  const IniLine& before = place.last_entry != nullptr ? *place.last_entry : *place.section;
  const std::size_t line_break = text.find('\n', offset(before.text) + before.text.size());
  if (line_break == std::string_view::npos) {
    // The last line of a text without a final line break: so it stays.
    result += Terminator(text, ending);
    result += entry;
  } else {
    result.insert(line_break + 1, entry + std::string(ending));
  }
  return result;
}

}  // namespace zendrel
