#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zendrel {

// What a first argument of exactly "--help" or "--version" asks for: the usage text, or
// "zendrel-saver VERSION" on a line. Nothing for any other command line, which picks a
// run mode.
std::optional<std::string> HelpOrVersionAnswer(const std::vector<std::string>& arguments);

}  // namespace zendrel
