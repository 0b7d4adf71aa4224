#pragma once

#include <optional>
#include <string>

// The settings file that Windows calls "control.ini" lives at
// $XDG_CONFIG_HOME/zendrel-saver/control.ini ($HOME/.config where XDG_CONFIG_HOME is not
// an absolute path). Every reader of it goes through here.
namespace zendrel::linux_os {

// The value of the key in the section of the file named as Windows names it; nothing
// when the file, the section or the key is missing, or the name is not that file's.
// section_found tells apart a missing key from a missing section.
std::optional<std::string> ReadProfileValue(const std::string& file, const std::string& section,
                                            const std::string& key, bool& section_found);

}  // namespace zendrel::linux_os
