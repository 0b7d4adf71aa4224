// Any command line: the arguments are the input's bytes between NULs, as the system
// hands them to a program. Every one gives a run mode, and the handle conversion of the
// mode that converts one gives a value or its conversion error; nothing else.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/hosted.h"
#include "app/preview.h"
#include "app/run_mode.h"
#include "reference.h"
#include "ui/exception.h"

namespace {

using zendrel::fuzz::Require;

std::vector<std::string> Arguments(std::string_view input) {
  std::vector<std::string> arguments;
  while (!input.empty()) {
    const std::size_t end = input.find('\0');
    arguments.emplace_back(input.substr(0, end));
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
  }
  return arguments;
}

std::string Upper(std::string_view text) {
  constexpr std::string_view kLower = "abcdefghijklmnopqrstuvwxyz";
  constexpr std::string_view kUpper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string result;
  for (const char c : text) {
    const std::size_t letter = kLower.find(c);
    result += letter == std::string_view::npos ? c : kUpper[letter];
  }
  return result;
}

bool Switch(const std::string& first, char letter) {
  for (const std::string& prefix : {std::string(1, letter), std::string{'/', letter},
                                   std::string{'-', letter}}) {
    if (first.starts_with(prefix)) return true;
  }
  return false;
}

zendrel::RunMode ExpectedMode(const std::string& first) {
  if (first.empty() || Switch(first, 'C')) return zendrel::rmConfigure;
  if (Switch(first, 'A')) return zendrel::rmChangePassword;
  if (Switch(first, 'P')) return zendrel::rmPreview;
  return zendrel::rmSaver;
}

// StrToInt gives what the rule gives, or its error with the text in it; a value it
// gives reads back from its own decimal and "$" forms, and a canonical decimal text
// is the value printed.
void CheckStrToInt(const std::string& text) {
  const std::optional<std::int32_t> expected = zendrel::fuzz::ModelStrToInt(text);
  std::optional<std::int32_t> got;
  try {
    got = zendrel::StrToInt(text);
  } catch (const zendrel::EConvertError& error) {
    Require(std::string(error.what()) == "'" + text + "' is not a valid integer value");
  }
  Require(got == expected);
  if (!got) return;
  const std::string printed = std::to_string(*got);
  Require(zendrel::StrToInt(printed) == *got);
  Require(zendrel::StrToInt(zendrel::fuzz::DollarHex(static_cast<std::uint32_t>(*got))) == *got);
  const std::string_view digits = std::string_view(text).substr(text.starts_with('-') ? 1 : 0);
  const bool canonical = !digits.empty() && (digits == "0" || digits.front() != '0') &&
                         text != "-0" && digits.find_first_not_of("0123456789") == digits.npos;
  if (canonical) Require(printed == text);
}

// A daemon's request from the saver's arguments: a window, the root, nothing, or a
// conversion error.
void CheckHostRequest(const std::vector<std::string>& arguments, const char* environment) {
  try {
    const std::optional<zendrel::HostRequest> request =
        zendrel::FindHostRequest(arguments, environment);
    if (request && !request->root) Require(request->window >= 1 && request->window <= 0xFFFFFFFFu);
  } catch (const zendrel::EConvertError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> arguments =
      Arguments(std::string_view(reinterpret_cast<const char*>(data), size));
  const zendrel::CommandLine line = zendrel::ParseCommandLine(arguments);
  const std::string first = arguments.empty() ? "" : Upper(arguments[0]);
  const std::string second = arguments.size() < 2 ? "" : Upper(arguments[1]);
  Require(line.first == first && line.second == second);
  Require(line.mode == ExpectedMode(first));

  // What each mode converts: the preview's window, the password change's parent
  // window, the daemon's request of the saver.
  switch (line.mode) {
    case zendrel::rmPreview:
      try {
        Require(zendrel::PreviewWindow(line.second) <= 0xFFFFFFFFu);
      } catch (const zendrel::EConvertError&) {
      }
      break;
    case zendrel::rmChangePassword:
      CheckStrToInt(line.second);
      break;
    case zendrel::rmSaver:
      // The last argument stands in for $XSCREENSAVER_WINDOW, which holds no NUL either.
      CheckHostRequest(arguments, nullptr);
      if (!arguments.empty()) CheckHostRequest(arguments, arguments.back().c_str());
      break;
    case zendrel::rmConfigure:
      break;
  }
  for (const std::string& argument : arguments) CheckStrToInt(argument);
  return 0;
}
