/*
 * Turns the program's arguments into a run mode and reads integers out of text. ParseCommandLine
 * picks the mode from the first argument alone and keeps the second as text. StrToInt reads that
 * text later, where a mode needs a window handle, so a bad handle is no parsing error but an
 * EConvertError there.
 */
#include "app/run_mode.h"

#include <cstdint>

#include "ui/exception.h"

namespace zendrel {

std::string UpperCase(const std::string& text) {
  std::string result = text;
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

namespace {

// Expects an upper-case letter, as the argument is upper-cased already. The letter may stand bare
// or after one slash or dash: "P", "/P:12" and "-PX" match 'P', "--P" does not.
bool StartsWithSwitch(const std::string& argument, char letter) {
  if (!argument.empty() && argument[0] == letter) return true;
  return argument.size() >= 2 && (argument[0] == '/' || argument[0] == '-') &&
         argument[1] == letter;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  if (!arguments.empty()) line.first = UpperCase(arguments[0]);
  if (arguments.size() >= 2) line.second = UpperCase(arguments[1]);
  // In this order, a later match overriding an earlier one.
  if (StartsWithSwitch(line.first, 'P')) line.mode = rmPreview;
  if (StartsWithSwitch(line.first, 'A')) line.mode = rmChangePassword;
  // An empty first argument counts as a missing one; a text that matches nothing, such as "/",
  // keeps rmSaver.
  if (StartsWithSwitch(line.first, 'C') || line.first.empty()) line.mode = rmConfigure;
  return line;
}

int StrToInt(const std::string& text) {
  const auto fail = [&text]() -> int {
    throw EConvertError("'" + text + "' is not a valid integer value");
  };
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i == text.size()) return fail();

  if (text[i] == '$') {
    ++i;
    if (i == text.size()) return fail();
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
      const char c = text[i];
      int digit;
      if (c >= '0' && c <= '9') digit = c - '0';
      else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      else return fail();
      value = value * 16 + static_cast<std::uint64_t>(digit);
      // Checked after every digit, so the 64-bit value cannot overflow however long the text is:
      // "$FFFFFFFF" passes and becomes -1, "$100000000" fails.
      if (value > 0xFFFFFFFFu) return fail();
    }
    // Eight hex digits cover the whole 32 bits, the sign bit included.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  }

  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return fail();
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return fail();
    value = value * 10 + (c - '0');
    // The limit is one above INT32_MAX because the sign is not applied yet: 2147483648 gets
    // through here, and below it is accepted with a minus and refused without.
    if (value > 2147483648LL) return fail();
  }
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return fail();
  return static_cast<int>(value);
}

}  // namespace zendrel
