/*
 * Cuts a command line into arguments in one forward pass, ending at a NUL or the end of the text.
 */
#include "platform/win32/command_line.h"

namespace zendrel {

namespace {

// Uncast, bytes from 0x80 up could be negative and count as blanks.
bool IsSeparator(char c) { return static_cast<unsigned char>(c) <= ' ' && c != '\0'; }

}  // namespace

std::vector<std::string> win32::SplitCommandLine(std::string_view line) {
  std::vector<std::string> arguments;
  std::size_t i = 0;
  for (;;) {
    while (i < line.size() && IsSeparator(line[i])) ++i;
    if (i >= line.size() || line[i] == '\0') break;
    std::string argument;
    while (i < line.size() && !IsSeparator(line[i]) && line[i] != '\0') {
      if (line[i] != '"') {
        argument += line[i++];
        continue;
      }
      // Quotes may open mid-argument: a"b c"d gives ab cd, and a bare "" gives an empty argument.
      ++i;
      while (i < line.size() && line[i] != '"' && line[i] != '\0') argument += line[i++];
      if (i < line.size() && line[i] == '"') ++i;
    }
    arguments.push_back(std::move(argument));
  }
  if (!arguments.empty()) arguments.erase(arguments.begin());
  return arguments;
}

}  // namespace zendrel
