#pragma once

#include <string>
#include <string_view>
#include <vector>

// Portable: the unit tests check it on every build.
namespace zendrel::win32 {

// The command line split as the component library's ParamStr splits it: blanks and
// control characters separate arguments, and a stretch in double quotes belongs to one
// argument and loses its quotes. The program's own name, the first, is left out.
std::vector<std::string> SplitCommandLine(std::string_view line);

}  // namespace zendrel::win32
