/*
 * Decides independently which texts are valid numbers or window ids, for comparison with the real
 * parsers. Both models strip their prefix, check the character set, and leave the conversion and
 * the 32-bit limit to one shared helper; a refused text gives nullopt.
 */
#include "reference.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <system_error>

namespace zendrel::fuzz {

namespace {

// Empty text fails, which refuses a bare "$" or "-".
bool AllOf(std::string_view text, std::string_view set) {
  return !text.empty() && text.find_first_not_of(set) == std::string_view::npos;
}

constexpr std::string_view kDecimal = "0123456789";
constexpr std::string_view kHex = "0123456789abcdefABCDEF";

// Digits of one base, any number of leading zeros, into 32 bits.
std::optional<std::uint32_t> Digits(std::string_view digits, int base) {
  std::uint64_t value = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  // The 64-bit value shows what exceeds 32 bits; digits too many even for that come back as an
  // error.
  if (error != std::errc() || end != digits.data() + digits.size() || value > 0xFFFFFFFFu) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace

std::optional<std::int32_t> ModelStrToInt(std::string_view text) {
  // Text of spaces alone becomes empty, since the npos is capped at the size.
  text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
  if (!text.empty() && text.front() == '$') {
    text.remove_prefix(1);
    if (!AllOf(text, kHex)) return std::nullopt;
    const std::optional<std::uint32_t> bits = Digits(text, 16);
    if (!bits) return std::nullopt;
    // The bits are kept as they are, so "$FFFFFFFF" gives -1.
    return static_cast<std::int32_t>(*bits);
  }
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (!AllOf(text, kDecimal)) return std::nullopt;
  const std::optional<std::uint32_t> magnitude = Digits(text, 10);
  if (!magnitude) return std::nullopt;
  // Widened before negating, so "-2147483648" passes while "2147483648" is refused.
  const std::int64_t value = negative ? -std::int64_t{*magnitude} : std::int64_t{*magnitude};
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

std::optional<std::uint32_t> ModelDaemonWindowId(std::string_view text) {
  // A bare "0x" counts as decimal and fails at the "x".
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  if (hex) text.remove_prefix(2);
  if (!AllOf(text, hex ? kHex : kDecimal)) return std::nullopt;
  const std::optional<std::uint32_t> id = Digits(text, hex ? 16 : 10);
  if (!id || *id == 0) return std::nullopt;
  return id;
}

std::string DollarHex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "$%08X", static_cast<unsigned>(value));
  return text;
}

}  // namespace zendrel::fuzz
