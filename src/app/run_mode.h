#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zendrel {

enum RunMode : std::uint8_t {
  rmChangePassword = 0,
  rmPreview = 1,
  rmConfigure = 2,
  rmSaver = 3,
};

struct CommandLine {
  RunMode mode = rmSaver;
  std::string first;   // upper-cased, empty when missing
  std::string second;  // upper-cased, empty when missing; the window handle
};

// Upper-cases a to z only.
std::string UpperCase(const std::string& text);

// The run mode from the arguments after the program's name. Only the start of the
// first argument counts.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// Signed 32-bit value of a text: optional leading spaces, then an optional sign and
// decimal digits, or "$" and hexadecimal digits, and nothing after them. Throws
// EConvertError "'<text>' is not a valid integer value" otherwise.
int StrToInt(const std::string& text);

}  // namespace zendrel
