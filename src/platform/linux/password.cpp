#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/platform.h"
#include "platform/linux/profile.h"

namespace zendrel {

namespace {

using platform::PasswordSetting;

// A whole decimal number in 32 bits: an optional sign, then digits only.
std::optional<std::int32_t> ParseInt32(std::string_view text) {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  std::int32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

}  // namespace

PasswordSetting platform::ReadPasswordSetting() {
  bool section_found = false;
  const std::optional<std::string> value = linux_os::ReadProfileValue(
      "control.ini", "Control Panel\\Desktop", "ScreenSaveUsePassword", section_found);
  if (!section_found) return PasswordSetting::kNoKey;
  const std::optional<std::int32_t> number = value ? ParseInt32(*value) : std::nullopt;
  if (!number) return PasswordSetting::kUnreadable;
  return *number == 0 ? PasswordSetting::kOff : PasswordSetting::kOn;
}

// The desktop has no password dialog of its own: the system asks with its prompt and
// PAM checks the answer.
bool platform::HasPasswordDialog() { return false; }

bool platform::VerifyPassword(WindowHandle) {
  throw std::logic_error("The desktop has no password dialog of its own");
}

}  // namespace zendrel
