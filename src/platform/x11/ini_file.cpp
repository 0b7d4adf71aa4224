/*
 * Splits INI text into classified lines, looks values up among them, and reads whole files with
 * plain POSIX calls. A lookup splits the text anew on each call and walks the lines in order,
 * remembering whether the latest header was the wanted section. Lines hold views into the caller's
 * text, so that text must outlive them; the looked-up value is returned as a copy.
 */
#include "platform/x11/ini_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>

namespace zendrel {

namespace {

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

// Only the first '=' divides an entry: " Path = a=b " gives the name "Path" and the value "a=b". A
// header without ']' and a line without '=' stay kOther with their text kept.
x11::IniLine ParseLine(std::string_view text) {
  x11::IniLine line;
  line.text = text;
  const std::string_view content = Trim(text);
  if (content.empty() || content.front() == ';') return line;
  if (content.front() == '[') {
    const std::size_t close = content.find(']');
    if (close == std::string_view::npos) return line;
    line.kind = x11::IniLine::Kind::kSection;
    // content starts with '[', so close is at least 1 and the length cannot wrap; "[]" gives an
    // empty name.
    line.name = Trim(content.substr(1, close - 1));
    return line;
  }
  const std::size_t equals = content.find('=');
  if (equals == std::string_view::npos) return line;
  line.kind = x11::IniLine::Kind::kEntry;
  line.name = Trim(content.substr(0, equals));
  line.value = Trim(content.substr(equals + 1));
  return line;
}

}  // namespace

std::vector<x11::IniLine> x11::SplitIniLines(std::string_view text) {
  std::vector<IniLine> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(ParseLine(line));
    // A final newline adds no empty line: "a\n" gives one line, "a\n\nb" gives three.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

std::optional<std::string> x11::ReadIniValue(std::string_view text, std::string_view section,
                                             std::string_view key, bool& section_found) {
  section_found = false;
  bool inside = false;
  for (const IniLine& line : SplitIniLines(text)) {
    if (line.kind == IniLine::Kind::kSection) {
      // Decided afresh at each header, so a later section of the same name is searched too.
      inside = SameName(line.name, section);
      section_found = section_found || inside;
    } else if (inside && line.kind == IniLine::Kind::kEntry && SameName(line.name, key)) {
      return std::string(line.value);
    }
  }
  return std::nullopt;
}

std::optional<std::string> x11::ReadFileText(const std::string& path) {
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (file < 0) return std::nullopt;
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t count = read(file, buffer, sizeof buffer);
    if (count == 0) break;
    if (count < 0) {
      // A signal can interrupt the read before any byte arrives; that is no failure, so read
      // again.
      if (errno == EINTR) continue;
      close(file);
      return std::nullopt;
    }
    text.append(buffer, static_cast<std::size_t>(count));
  }
  close(file);
  return text;
}

}  // namespace zendrel
