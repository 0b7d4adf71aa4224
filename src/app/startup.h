#pragma once

#include <string>
#include <vector>

namespace zendrel {

// The whole program: the arguments after the program's name in, the exit code out.
int RunProgram(const std::vector<std::string>& arguments);

}  // namespace zendrel
