#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Windows-style INI text: [section] headers, key=value entries and ';' comment lines,
// with names matched regardless of case (ASCII) and blanks around names and values
// ignored. Each line is a view into the text, so that a writer can find where a value
// sits and change it alone, keeping every other byte.
//
// Of several sections of one name only the first counts, and in it the first entry of
// the key; the reader and the writer agree on that, so a write changes what is read.
namespace zendrel::linux_os {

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

// The value of the key's first entry in the first section of that name, without one pair
// of double quotes around it. section_found tells apart a key that is missing from a
// section that is. A leading UTF-8 byte-order mark is no part of the first line.
std::optional<std::string> ReadIniValue(std::string_view text, std::string_view section,
                                        std::string_view key, bool& section_found);

// The text with the key's value set, every other byte kept: the entry that ReadIniValue
// reads gets the new value; a missing key is added after the last entry of the section,
// a missing section at the end of the text, each line ending as the text's first line
// does (LF in a text without one). Nothing when the names or the value cannot be stored
// so that they read back the same: a line break in any of them, blanks at their ends,
// ']' in the section, an empty key, '=' in it or one that starts with ';' or '['.
std::optional<std::string> SetIniValue(std::string_view text, std::string_view section,
                                       std::string_view key, std::string_view value);

}  // namespace zendrel::linux_os
