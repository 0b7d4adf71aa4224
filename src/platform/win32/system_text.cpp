/*
 * Converts Latin-1 strings to UTF-16 and fetches error texts and the system folder as plain
 * strings, with a usable result when the system has none.
 */
#include "platform/win32/win32_state.h"

#include <string>

namespace zendrel {

std::wstring win32::Latin1ToWide(std::string_view latin1) {
  std::wstring wide;
  wide.reserve(latin1.size());
  // Through unsigned char first: where char is signed, 0xE9 would otherwise widen to 0xFFE9.
  for (const char c : latin1) wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
  return wide;
}

std::string win32::SystemErrorText(DWORD error) {
  char* text = nullptr;
  // The system allocates the text, hence LocalFree. Inserts are ignored because no arguments are
  // passed for them.
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string result = length > 0 && text ? std::string(text, length) : std::string();
  if (text) LocalFree(text);
  // Also drops the final full stop, so the text can end a longer message.
  while (!result.empty() && (result.back() == '\n' || result.back() == '\r' ||
                             result.back() == ' ' || result.back() == '.')) {
    result.pop_back();
  }
  return result.empty() ? "error " + std::to_string(error) : result;
}

std::string win32::SystemFolder() {
  char buffer[260];
  const UINT length = GetSystemDirectoryA(buffer, sizeof buffer);
  // A folder longer than the buffer reports the size it needs: that counts as a failure.
  std::string folder = length < sizeof buffer ? std::string(buffer, length) : std::string();
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder;
}

}  // namespace zendrel
