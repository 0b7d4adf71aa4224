#include "platform/win32/win32_state.h"

#include <string>
#include <vector>

// The system's own profile functions: a bare file name is a file of the Windows folder,
// and they keep every other line of it.
namespace zendrel {

std::string platform::GetProfileString(const std::string& file, const std::string& section,
                                       const std::string& key, const std::string& default_value) {
  std::vector<char> value(4096);
  const DWORD length =
      GetPrivateProfileStringA(section.c_str(), key.c_str(), default_value.c_str(), value.data(),
                               static_cast<DWORD>(value.size()), file.c_str());
  return std::string(value.data(), length);
}

bool platform::WriteProfileString(const std::string& file, const std::string& section,
                                  const std::string& key, const std::string& value) {
  return WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), file.c_str()) != 0;
}

}  // namespace zendrel
