/*
 * Feeds each keysym to a libxkbcommon compose state and falls back to the keysym's own character
 * when no sequence takes it. The constructor makes context, table and state, each from the one
 * before; if one fails, state_ stays null and Press skips composing. The state carries an
 * unfinished sequence from one press to the next, so presses must arrive in the order typed. Both
 * paths end in Add, which drops invalid code points and those beyond kMost.
 */
#include "platform/linux/key_text.h"

#include <cstdlib>
#include <cstring>

namespace zendrel::linux_os {

namespace {

bool IsCharacter(std::uint32_t c) { return c != 0 && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

void Add(Typed& typed, std::uint32_t c) {
  if (IsCharacter(c) && typed.count < Typed::kMost) typed.characters[typed.count++] = c;
}

// The locale's name for its characters, as the C library would take it from the
// environment: the program itself sets no locale.
const char* CharacterLocale() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return "C";
}

// X's control characters (XLookupString), which xkbcommon makes the same way.
std::uint32_t ControlCharacter(std::uint32_t c) {
  // Keeps the low five bits: 'c' (0x63) and 'C' (0x43) both give 3, while '@' and space give 0,
  // which Add then drops.
  if ((c >= '@' && c < 0x7F) || c == ' ') return c & 0x1F;
  if (c == '2') return 0;
  if (c >= '3' && c <= '7') return c - '3' + 0x1B;
  if (c == '8') return 0x7F;
  if (c == '/') return 0x1F;
  return c;
}

// The code points of a compose sequence's text; whatever is not well-formed UTF-8 ends it.
void AddUtf8(Typed& typed, const char* text, std::size_t size) {
  std::size_t i = 0;
  while (i < size) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // Bytes 0x80 to 0xC1 get length 0: they are continuation bytes or could only start an overlong
    // pair.
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || i + length > size) return;
    // The shift leaves the lead's payload bits: for E2 82 AC, 0xE2 & 0x0F is 2, then 0x82, then
    // 0x20AC.
    std::uint32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return;
      c = (c << 6) | (next & 0x3F);
    }
    // Indexed by length, the smallest code point that needs it; E0 80 80 decodes to 0, below
    // 0x800, and is refused as overlong.
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[length] || !IsCharacter(c)) return;
    Add(typed, c);
    i += length;
  }
}

}  // namespace

KeyText::KeyText() : context_(xkb_context_new(XKB_CONTEXT_NO_DEFAULT_INCLUDES)) {
  if (!context_) return;
  for (const char* locale : {CharacterLocale(), "C.UTF-8"}) {
    table_.reset(xkb_compose_table_new_from_locale(context_.get(), locale,
                                                   XKB_COMPOSE_COMPILE_NO_FLAGS));
    if (table_) break;
  }
  if (table_) state_.reset(xkb_compose_state_new(table_.get(), XKB_COMPOSE_STATE_NO_FLAGS));
}

KeyText::~KeyText() = default;

void KeyText::Press(std::uint32_t keysym, bool control, Typed& typed) {
  typed.count = 0;
  // Modifier keysyms are ignored by the feed, so pressing Shift within a sequence leaves it intact
  // and goes on to the plain path.
  if (state_ && xkb_compose_state_feed(state_.get(), keysym) == XKB_COMPOSE_FEED_ACCEPTED) {
    switch (xkb_compose_state_get_status(state_.get())) {
      case XKB_COMPOSE_COMPOSING:
        return;
      case XKB_COMPOSE_CANCELLED:
        xkb_compose_state_reset(state_.get());
        return;
      case XKB_COMPOSE_COMPOSED: {
        // The text lies in the table, not in the state; the state forgets the sequence.
        const xkb_keysym_t one = xkb_compose_state_get_one_sym(state_.get());
        char text[64];
        const int size = one == XKB_KEY_NoSymbol
                             ? xkb_compose_state_get_utf8(state_.get(), text, sizeof text)
                             : 0;
        xkb_compose_state_reset(state_.get());
        if (one != XKB_KEY_NoSymbol) {
          // The returned size leaves out the NUL, so 64 or more means the text was cut, and then
          // nothing is typed.
          Add(typed, xkb_keysym_to_utf32(one));
        } else if (size > 0 && static_cast<std::size_t>(size) < sizeof text) {
          AddUtf8(typed, text, static_cast<std::size_t>(size));
        }
        explicit_bzero(text, sizeof text);
        return;
      }
      case XKB_COMPOSE_NOTHING:
        break;
    }
  }
  const std::uint32_t c = xkb_keysym_to_utf32(keysym);
  Add(typed, control ? ControlCharacter(c) : c);
}

}  // namespace zendrel::linux_os
