#pragma once

// Plain models of what the parsers of outside input accept, written from their rules
// and not from their code, for the fuzz targets to hold the real ones against.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace zendrel::fuzz {

// Ends the run as a finding: libFuzzer keeps the input that got here.
inline void Require(bool condition) {
  if (!condition) std::abort();
}

// StrToInt's rule: leading spaces, then an optional sign and decimal digits that fit a
// signed 32-bit integer, or "$" and hexadecimal digits that fit 32 bits.
std::optional<std::int32_t> ModelStrToInt(std::string_view text);

// A window id of a screen-saver daemon: decimal digits, or "0x" or "0X" and hexadecimal
// digits; 1 to 2^32 - 1.
std::optional<std::uint32_t> ModelDaemonWindowId(std::string_view text);

// "$" and eight hexadecimal digits.
std::string DollarHex(std::uint32_t value);

}  // namespace zendrel::fuzz
