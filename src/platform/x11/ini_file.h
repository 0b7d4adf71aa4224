#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Windows-style INI text: [section] headers, key=value entries and ';' comment lines,
// with names matched regardless of case. Each line is a view into the text, so that a
// writer can find where a value sits and change it alone, keeping every other byte.
namespace zendrel::x11 {

struct IniLine {
  enum class Kind {
    kSection,
    kEntry,
    kOther,  // blank, comment, or anything that is neither a header nor an entry
  };
  Kind kind = Kind::kOther;
  std::string_view text;   // the whole line, without its LF or CRLF
  std::string_view name;   // of the section or the key, trimmed
  std::string_view value;  // of an entry, trimmed
};

std::vector<IniLine> SplitIniLines(std::string_view text);

// The value of the first entry of the key in a section of that name. section_found
// tells apart a key that is missing from a section that is.
std::optional<std::string> ReadIniValue(std::string_view text, std::string_view section,
                                        std::string_view key, bool& section_found);

// The file's bytes; nothing when it is missing or cannot be read.
std::optional<std::string> ReadFileText(const std::string& path);

}  // namespace zendrel::x11
