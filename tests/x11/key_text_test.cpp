// What keys type on Linux, X11 and Wayland alike: keysyms through the locale's compose
// sequences, in the C locale the tests run in and in a UTF-8 one.
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <cstdint>
#include <string>
#include <vector>

#include "environment.h"
#include "platform/linux/key_text.h"

namespace zendrel {
namespace {

using linux_os::KeyText;
using linux_os::Typed;

// What the presses type, one after the other.
std::u32string TypedBy(KeyText& keys, const std::vector<std::uint32_t>& keysyms, bool control = false) {
  std::u32string text;
  for (const std::uint32_t keysym : keysyms) {
    Typed typed;
    keys.Press(keysym, control, typed);
    for (std::size_t i = 0; i < typed.count; ++i) text += static_cast<char32_t>(typed.characters[i]);
  }
  return text;
}

TEST(KeyText, TypesEveryLettersCharacterAndComposesDeadKeysInAnyLocale) {
  const struct {
    std::vector<std::uint32_t> keysyms;
    std::u32string typed;
  } cases[] = {
      {{XKB_KEY_lstroke, XKB_KEY_oacute, XKB_KEY_d, XKB_KEY_zacute}, U"łódź"},
      {{XKB_KEY_Cyrillic_zhe, XKB_KEY_Greek_lambda, XKB_KEY_EuroSign}, U"жλ€"},
      {{XKB_KEY_dead_circumflex, XKB_KEY_e}, U"ê"},
      {{XKB_KEY_dead_acute, XKB_KEY_Shift_L, XKB_KEY_Z}, U"Ź"},  // a modifier goes between
      {{XKB_KEY_Multi_key, XKB_KEY_o, XKB_KEY_slash}, U"ø"},
      {{XKB_KEY_dead_acute, XKB_KEY_dead_acute}, U"´"},
      // A sequence that breaks off types nothing, not even its last key.
      {{XKB_KEY_dead_acute, XKB_KEY_q, XKB_KEY_a}, U"a"},
      // A keysym of a surrogate or of nothing in Unicode types nothing.
      {{0x0100D800, 0x0100DFFF, 0x01110000, XKB_KEY_a}, U"a"},
  };
  for (const char* locale : {"C", "en_US.UTF-8", "pl_PL.UTF-8"}) {
    const test::ScopedVariable all("LC_ALL", locale);
    KeyText keys;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(locale) + ": keysym " + std::to_string(c.keysyms[0]));
      EXPECT_EQ(TypedBy(keys, c.keysyms), c.typed);
    }
  }
}

// With Control held a letter types its control character, as XLookupString makes it;
// the prompt takes none of those.
TEST(KeyText, ControlMakesControlCharacters) {
  KeyText keys;
  EXPECT_EQ(TypedBy(keys, {XKB_KEY_u, XKB_KEY_bracketleft, XKB_KEY_8}, true), U"\x15\x1b\x7f");
  EXPECT_EQ(TypedBy(keys, {XKB_KEY_lstroke}, true), U"ł");
}

}  // namespace
}  // namespace zendrel
