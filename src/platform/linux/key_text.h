#pragma once

#include <xkbcommon/xkbcommon-compose.h>

#include <cstddef>
#include <cstdint>
#include <memory>

// What the keys type, on X11 and Wayland alike: the keysym that the layout gave a press,
// through the compose sequences of the user's locale (dead keys among them) and their
// own ~/.XCompose, as Unicode code points. Nothing of it runs in another process.
namespace zendrel::linux_os {

// The characters of one press; a compose sequence may end in a few.
struct Typed {
  static constexpr std::size_t kMost = 8;
  std::uint32_t characters[kMost];
  std::size_t count = 0;
};

class KeyText {
 public:
  // Without a compose table for the locale (a C locale has none of its own), the
  // sequences of C.UTF-8; without that either, keys type their own characters.
  KeyText();
  ~KeyText();
  KeyText(const KeyText&) = delete;
  KeyText& operator=(const KeyText&) = delete;

  // What a press of the keysym types: nothing while a sequence goes on or when it breaks
  // off, its end's text when it ends, else the keysym's own character. With Control
  // held, a character that has a control character types that, as X and Windows make
  // it. Only characters that Unicode has: no surrogate, nothing past U+10FFFF.
  void Press(std::uint32_t keysym, bool control, Typed& typed);

 private:
  struct ContextUnref {
    void operator()(xkb_context* context) const { xkb_context_unref(context); }
  };
  struct TableUnref {
    void operator()(xkb_compose_table* table) const { xkb_compose_table_unref(table); }
  };
  struct StateUnref {
    void operator()(xkb_compose_state* state) const { xkb_compose_state_unref(state); }
  };
  std::unique_ptr<xkb_context, ContextUnref> context_;
  std::unique_ptr<xkb_compose_table, TableUnref> table_;
  std::unique_ptr<xkb_compose_state, StateUnref> state_;
};

}  // namespace zendrel::linux_os
