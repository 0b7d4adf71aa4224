/*
 * Turns the compositor's keyboard and pointer events into Windows-style messages on the platform's
 * queue. WatchSeat attaches the seat's listener, whose capability events make the keyboard and the
 * pointer and attach theirs. The handlers keep focus, buttons and repeat timing in the Seat, find
 * the window of the focused surface through the Backend's input_of, and drop input for a disabled
 * window. Held keys repeat when RepeatKeys is called with the time, from what OnKey left in the
 * Seat. The pointer's position and its theme image are in the Backend, shared by all seats.
 */
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/display_driver.h"
#include "platform/input_rules.h"
#include "platform/wayland/driver.h"
#include "platform/wayland/wayland_state.h"

namespace zendrel::wayland {

namespace {

using platform::Message;

Seat* AsSeat(void* data) { return static_cast<Seat*>(data); }

// The window whose input comes on the surface, and where a point of the surface is in
// that window: a cover's points are the saver's, by where the outputs lie.
const Backend::InputOf* InputOf(wl_surface* surface) {
  // The surface serves as a key and is not dereferenced. The pointer returned leads into the map,
  // so it holds as long as the entry does.
  if (!surface) return nullptr;
  const auto found = State().input_of.find(surface);
  return found == State().input_of.end() ? nullptr : &found->second;
}

// Null for a disabled window as well as for a surface without one: callers drop the event in both
// cases.
OwnWindow* TakingInput(const Backend::InputOf* input) {
  OwnWindow* window = input ? FindOwnWindow(input->window) : nullptr;
  return window && window->enabled ? window : nullptr;
}

// Surface coordinates come as 24.8 fixed point and lose their fraction here. With the saver's
// output at x 0 and a cover's at x 1920, point 10 on the cover becomes 1930. The cursor offset is
// added after that shift, so it applies alike on the saver and its covers.
platform::Point InWindow(const Backend::InputOf& input, const OwnWindow& window, wl_fixed_t x,
                         wl_fixed_t y) {
  platform::Point point{wl_fixed_to_int(x), wl_fixed_to_int(y)};
  if (input.cover_output != 0 && window.shown) {
    const Output* covered = FindOutput(input.cover_output);
    const Output* shown = FindOutput(window.shown->output);
    if (covered && shown) {
      point.x += covered->x - shown->x;
      point.y += covered->y - shown->y;
    }
  }
  if (window.style == platform::WindowStyle::kFullScreen) {
    point.x += State().cursor_offset.x;
    point.y += State().cursor_offset.y;
  }
  return point;
}

// Keeps the position in screen coordinates. A point in a full-screen window is taken as it is;
// another window's is moved by its corner, so 20 in a window whose left is 100 becomes 120.
void NoteCursor(const OwnWindow& window, platform::Point point) {
  Backend& state = State();
  const bool full_screen = window.style == platform::WindowStyle::kFullScreen;
  state.cursor = full_screen ? point
                             : platform::Point{window.bounds.left + point.x, window.bounds.top + point.y};
  state.cursor_known = true;
}

// ---- Keyboard ----

void OnKeymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size) {
  Seat* seat = AsSeat(data);
  if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
    // The descriptor is ours once the event arrives, so every path closes it; the mapping below
    // outlives the close.
    close(fd);
    return;
  }
  // From version 7 of wl_keyboard the keymap must be mapped privately: a shared mapping may fail.
  void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (text == MAP_FAILED) return;
  // The old state goes even if the new text does not compile. The seat then has no keys, and
  // QueueKey and OnModifiers return early until a usable keymap comes.
  seat->keys.reset();
  seat->keymap.reset(xkb_keymap_new_from_string(State().xkb.get(), static_cast<const char*>(text),
                                                XKB_KEYMAP_FORMAT_TEXT_V1,
                                                XKB_KEYMAP_COMPILE_NO_FLAGS));
  munmap(text, size);
  if (seat->keymap) seat->keys.reset(xkb_state_new(seat->keymap.get()));
  // The compose tables are read before the first key, whose answer must not wait for it.
  if (!seat->text) seat->text = std::make_unique<linux_os::KeyText>();
}

// The array of keys already down on entry is ignored: they queue nothing and start no repeat.
void OnKeyboardEnter(void* data, wl_keyboard*, std::uint32_t, wl_surface* surface, wl_array*) {
  AsSeat(data)->keyboard_focus = surface;
}

void OnKeyboardLeave(void* data, wl_keyboard*, std::uint32_t, wl_surface*) {
  AsSeat(data)->keyboard_focus = nullptr;
  // The release of a held key goes elsewhere once the focus is gone, so its repeat has to end
  // here.
  AsSeat(data)->repeat_key = 0;
}

// What a key types may be part of a password: our copies of it are wiped.
// The saver's keys go to the window shown over it last, if any.
OwnWindow* TakingKeys(const Seat& seat) {
  const Backend::InputOf* input = InputOf(seat.keyboard_focus);
  const OwnWindow* focused = input ? FindOwnWindow(input->window) : nullptr;
  const auto& over = State().over_full_screen;
  // The window on top takes the keys even though the compositor's focus is on the saver. If it is
  // disabled they are dropped; they do not fall back to the saver.
  if (focused && focused->style == platform::WindowStyle::kFullScreen && !over.empty()) {
    OwnWindow* top = FindOwnWindow(over.back());
    return top && top->enabled ? top : nullptr;
  }
  return TakingInput(input);
}

void QueueKey(Seat& seat, xkb_keycode_t code, bool down) {
  OwnWindow* window = TakingKeys(seat);
  if (!window || !seat.keys) return;
  // The symbol depends on the modifiers in force now, so a repeat after Shift changes can type
  // another character than the press did.
  xkb_keysym_t keysym = xkb_state_key_get_one_sym(seat.keys.get(), code);
  // The answer is 1, 0, or -1 for a modifier the keymap does not know; the comparison takes -1 as
  // not held.
  const bool alt = xkb_state_mod_name_is_active(seat.keys.get(), XKB_MOD_NAME_ALT,
                                                XKB_STATE_MODS_EFFECTIVE) > 0;
  Message message =
      platform::KeyMessage(window->handle, platform::VirtualKeyForKeysym(keysym), alt, down);
  platform::QueueMessage(message);
  // What it types goes through the compose sequences, as on X11.
  linux_os::Typed typed;
  // A release goes through here too, but types nothing and leaves the compose sequence alone.
  if (down && seat.text) {
    const bool control = xkb_state_mod_name_is_active(seat.keys.get(), XKB_MOD_NAME_CTRL,
                                                      XKB_STATE_MODS_EFFECTIVE) > 0;
    seat.text->Press(keysym, control, typed);
  }
  // One key can type several characters or none. They follow the key's own message and carry its
  // lparam, so the wiping has to wait until after this loop.
  for (std::size_t i = 0; i < typed.count; ++i) {
    platform::QueueMessage(
        Message{window->handle, platform::WM_CHAR, typed.characters[i], message.lparam});
  }
  // explicit_bzero is used since the compiler may drop a plain memset of variables that are not
  // read again.
  explicit_bzero(&message, sizeof message);
  explicit_bzero(&typed, sizeof typed);
  explicit_bzero(&keysym, sizeof keysym);
}

// The compositor leaves a held key's repeats to the client, as the X server makes them.
void OnKey(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key,
           std::uint32_t state) {
  Seat* seat = AsSeat(data);
  const xkb_keycode_t code = key + 8;  // evdev's codes are X's less eight
  const bool down = state == WL_KEYBOARD_KEY_STATE_PRESSED;
  QueueKey(*seat, code, down);
  // One key repeats per seat: a newer repeating key replaces the older, and releasing a different
  // key leaves the repeat going. Pressed at tick 10000 with a delay of 600, the first repeat is
  // due at 10600.
  if (down && seat->keymap && seat->repeat_rate > 0 &&
      xkb_keymap_key_repeats(seat->keymap.get(), code)) {
    seat->repeat_key = code;
    seat->repeat_at = platform::TickCount() + static_cast<std::uint64_t>(seat->repeat_delay);
  } else if (!down && seat->repeat_key == code) {
    seat->repeat_key = 0;
  }
}

void OnModifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed,
                 std::uint32_t latched, std::uint32_t locked, std::uint32_t group) {
  Seat* seat = AsSeat(data);
  if (!seat->keys) return;
  // The compositor has already worked out the masks, so they are set as given; the group goes in
  // as the locked layout. Shift and Control are then copied to the buttons, for the mouse messages
  // to carry.
  xkb_state_update_mask(seat->keys.get(), depressed, latched, locked, 0, 0, group);
  seat->buttons.shift = xkb_state_mod_name_is_active(seat->keys.get(), XKB_MOD_NAME_SHIFT,
                                                     XKB_STATE_MODS_EFFECTIVE) > 0;
  seat->buttons.control = xkb_state_mod_name_is_active(seat->keys.get(), XKB_MOD_NAME_CTRL,
                                                       XKB_STATE_MODS_EFFECTIVE) > 0;
}

// A rate of 0 turns repeating off.
void OnRepeatInfo(void* data, wl_keyboard*, std::int32_t rate, std::int32_t delay) {
  Seat* seat = AsSeat(data);
  seat->repeat_rate = rate;
  seat->repeat_delay = delay;
  // RepeatKeys divides by the rate, so no key may stay armed once it is 0.
  if (rate <= 0) seat->repeat_key = 0;
}

const wl_keyboard_listener kKeyboardListener = {OnKeymap, OnKeyboardEnter, OnKeyboardLeave,
                                                OnKey,    OnModifiers,     OnRepeatInfo};

// ---- Pointer ----

void OnPointerEnter(void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface,
                    wl_fixed_t x, wl_fixed_t y) {
  Seat* seat = AsSeat(data);
  seat->pointer_focus = surface;
  // Stored before the cursor is applied: wl_pointer_set_cursor needs the serial of the latest
  // enter, and the image is undefined after an enter until it is set.
  seat->pointer_serial = serial;
  ApplyCursorToPointer(*seat);
  const Backend::InputOf* input = InputOf(surface);
  // Unlike the other pointer handlers this one accepts a disabled window, so the position is noted
  // there too; the move message below still needs it enabled.
  const OwnWindow* window = input ? FindOwnWindow(input->window) : nullptr;
  if (!window) return;
  Backend& state = State();
  // The saver asked where the pointer starts before it was known: it starts here.
  if (window->style == platform::WindowStyle::kFullScreen && state.cursor_asked_unknown) {
    state.cursor_asked_unknown = false;
    // The old offset is cleared first, as InWindow would add it in. Entering at (300, 200) then
    // sets (-300, -200): that point reads as (0, 0), and a move to (310, 205) as (10, 5).
    state.cursor_offset = {};
    const platform::Point entered = InWindow(*input, *window, x, y);
    state.cursor_offset = {-entered.x, -entered.y};
  }
  seat->pointer_at = InWindow(*input, *window, x, y);
  NoteCursor(*window, seat->pointer_at);
  // Coming onto a window is a move over it, as on X11 and Windows; onto the saver it is
  // where moves count from.
  if (window->style != platform::WindowStyle::kFullScreen && window->enabled) {
    platform::QueueMessage(Message{window->handle, platform::WM_MOUSEMOVE,
                                   platform::MouseKeys(seat->buttons),
                                   platform::MakePointParam(seat->pointer_at.x, seat->pointer_at.y)});
  }
}

void OnPointerLeave(void* data, wl_pointer*, std::uint32_t, wl_surface*) {
  AsSeat(data)->pointer_focus = nullptr;
}

void OnMotion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
  Seat* seat = AsSeat(data);
  const Backend::InputOf* input = InputOf(seat->pointer_focus);
  OwnWindow* window = TakingInput(input);
  if (!window) return;
  seat->pointer_at = InWindow(*input, *window, x, y);
  NoteCursor(*window, seat->pointer_at);
  platform::QueueMessage(Message{window->handle, platform::WM_MOUSEMOVE,
                                 platform::MouseKeys(seat->buttons),
                                 platform::MakePointParam(seat->pointer_at.x, seat->pointer_at.y)});
}

void OnButton(void* data, wl_pointer*, std::uint32_t, std::uint32_t time, std::uint32_t button,
              std::uint32_t state) {
  Seat* seat = AsSeat(data);
  OwnWindow* window = TakingInput(InputOf(seat->pointer_focus));
  const bool down = state == WL_POINTER_BUTTON_STATE_PRESSED;
  // Buttons other than these three are ignored. The state is noted before the window is checked,
  // so a release over a disabled window still clears the button.
  bool* held = button == BTN_LEFT ? &seat->buttons.left
               : button == BTN_RIGHT ? &seat->buttons.right
               : button == BTN_MIDDLE ? &seat->buttons.middle
                                      : nullptr;
  if (!held) return;
  *held = down;
  if (!window) return;
  Backend& backend = State();
  // A button event carries no position: the one from the last enter or motion is used.
  const int x = seat->pointer_at.x, y = seat->pointer_at.y;
  std::uint32_t kind = 0;
  if (button == BTN_LEFT) {
    // The double-click rule is asked on left presses alone, with the compositor's time of the
    // event and not our clock.
    kind = !down ? platform::WM_LBUTTONUP
           : backend.clicks.IsDoubleClick(window->handle, time, x, y) ? platform::WM_LBUTTONDBLCLK
                                                                       : platform::WM_LBUTTONDOWN;
  } else {
    if (down) backend.clicks.Forget();
    kind = button == BTN_RIGHT ? (down ? platform::WM_RBUTTONDOWN : platform::WM_RBUTTONUP)
                               : (down ? platform::WM_MBUTTONDOWN : platform::WM_MBUTTONUP);
  }
  platform::QueueMessage(Message{window->handle, kind, platform::MouseKeys(seat->buttons),
                                 platform::MakePointParam(x, y)});
}

void OnAxis(void* data, wl_pointer*, std::uint32_t, std::uint32_t axis, wl_fixed_t value) {
  Seat* seat = AsSeat(data);
  OwnWindow* window = TakingInput(InputOf(seat->pointer_focus));
  // Each vertical event counts as one full step, however far it scrolled.
  if (!window || axis != WL_POINTER_AXIS_VERTICAL_SCROLL || value == 0) return;
  // Wayland's positive is down, Windows' away from the user.
  const auto delta =
      static_cast<std::uint16_t>(value < 0 ? platform::kWheelDelta : -platform::kWheelDelta);
  // WM_MOUSEWHEEL carries screen coordinates, where the other mouse messages carry the window's
  // own. The delta sits in the high word as 16 bits, where -120 is 0xFF88.
  const platform::Point at = State().cursor;
  platform::QueueMessage(
      Message{window->handle, platform::WM_MOUSEWHEEL,
              (static_cast<std::uintptr_t>(delta) << 16) | platform::MouseKeys(seat->buttons),
              platform::MakePointParam(at.x, at.y)});
}

// libwayland aborts when an event arrives for an empty listener slot, so events we have no use for
// still need a function.
void OnFrame(void*, wl_pointer*) {}
void OnAxisSource(void*, wl_pointer*, std::uint32_t) {}
void OnAxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void OnAxisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
void OnAxisValue120(void*, wl_pointer*, std::uint32_t, std::int32_t) {}  // from version 8

const wl_pointer_listener kPointerListener = {
    OnPointerEnter, OnPointerLeave, OnMotion,   OnButton,       OnAxis,
    OnFrame,        OnAxisSource,   OnAxisStop, OnAxisDiscrete, OnAxisValue120};

// ---- Seat ----

void OnCapabilities(void* data, wl_seat* wl_seat, std::uint32_t capabilities) {
  Seat* seat = AsSeat(data);
  const bool keyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
  const bool pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
  // Capabilities can be announced again whenever a device comes or goes. Comparing with what the
  // seat holds keeps an unrelated change from making a second keyboard or pointer.
  if (keyboard && !seat->keyboard) {
    seat->keyboard.reset(wl_seat_get_keyboard(wl_seat));
    wl_keyboard_add_listener(seat->keyboard.get(), &kKeyboardListener, seat);
  } else if (!keyboard && seat->keyboard) {
    seat->keyboard.reset();
    seat->keyboard_focus = nullptr;
  }
  if (pointer && !seat->pointer) {
    seat->pointer.reset(wl_seat_get_pointer(wl_seat));
    wl_pointer_add_listener(seat->pointer.get(), &kPointerListener, seat);
  } else if (!pointer && seat->pointer) {
    seat->pointer.reset();
    // No leave comes from a released pointer, so its focus is cleared by hand.
    seat->pointer_focus = nullptr;
  }
}

void OnSeatName(void*, wl_seat*, const char*) {}

const wl_seat_listener kSeatListener = {OnCapabilities, OnSeatName};

}  // namespace

// To be called before events are next dispatched after the seat is bound: capabilities arriving
// without a listener are lost. The Seat must stay at its address, since the listeners keep it as
// their data.
void WatchSeat(Seat& seat) { wl_seat_add_listener(seat.seat.get(), &kSeatListener, &seat); }

// The cursor's image comes from the desktop's theme, as XCURSOR_THEME and XCURSOR_SIZE
// name it; without one the compositor's stays.
void ApplyCursorToPointer(Seat& seat) {
  // Without focus on a surface of ours there is nothing to set now; the next enter calls this
  // again.
  if (!seat.pointer || !seat.pointer_focus || !InputOf(seat.pointer_focus)) return;
  Backend& state = State();
  // A negative counter hides the pointer, which the protocol does with a null surface.
  if (platform::CursorCounter() < 0) {
    wl_pointer_set_cursor(seat.pointer.get(), seat.pointer_serial, nullptr, 0, 0);
    return;
  }
  // Loaded at the first need and kept, so later changes to the variables have no effect. A size
  // that is unset, not a number or not positive gives 24.
  if (!state.cursor_theme) {
    const char* size = std::getenv("XCURSOR_SIZE");
    const int pixels = size && std::atoi(size) > 0 ? std::atoi(size) : 24;
    state.cursor_theme.reset(
        wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), pixels, state.globals.shm.get()));
  }
  wl_cursor* cursor =
      state.cursor_theme ? wl_cursor_theme_get_cursor(state.cursor_theme.get(), "left_ptr") : nullptr;
  // The buffer belongs to the theme and must not be destroyed here. An animated cursor shows its
  // first image.
  wl_buffer* image = cursor && cursor->image_count > 0 ? wl_cursor_image_get_buffer(cursor->images[0]) : nullptr;
  if (!image) return;
  if (!state.cursor_surface) {
    state.cursor_surface.reset(wl_compositor_create_surface(state.globals.compositor.get()));
  }
  wl_surface_attach(state.cursor_surface.get(), image, 0, 0);
  // The damage is clipped to the buffer, so the largest size covers an image of any size.
  wl_surface_damage_buffer(state.cursor_surface.get(), 0, 0, INT32_MAX, INT32_MAX);
  wl_surface_commit(state.cursor_surface.get());
  wl_pointer_set_cursor(seat.pointer.get(), seat.pointer_serial, state.cursor_surface.get(),
                        static_cast<std::int32_t>(cursor->images[0]->hotspot_x),
                        static_cast<std::int32_t>(cursor->images[0]->hotspot_y));
}

void ApplyCursor(int) {
  if (!DisplayIsOpen()) return;
  for (const auto& seat : State().globals.seats) ApplyCursorToPointer(*seat);
}

std::uint64_t RepeatKeys(std::uint64_t now) {
  if (!DisplayIsOpen()) return 0;
  std::uint64_t next = 0;
  for (const auto& seat : State().globals.seats) {
    while (seat->repeat_key != 0 && now >= seat->repeat_at) {
      QueueKey(*seat, seat->repeat_key, true);
      // Stepping from the due time and not from now keeps the rhythm when the call is late. At a
      // rate of 25 the step is 40 ms: due at 10600 and called at 10700, it queues three repeats
      // and leaves 10720 as the next.
      seat->repeat_at += static_cast<std::uint64_t>(1000 / seat->repeat_rate);
    }
    // The earliest moment over all seats is returned, with 0 standing for no repeat pending.
    if (seat->repeat_key != 0 && (next == 0 || seat->repeat_at < next)) next = seat->repeat_at;
  }
  return next;
}

platform::Point GetCursorPos() {
  if (!DisplayIsOpen()) return {};
  Backend& state = State();
  // Asking before the first enter is remembered, so that OnPointerEnter can make the saver's entry
  // point the origin.
  if (!state.cursor_known) state.cursor_asked_unknown = true;
  return state.cursor;
}

}  // namespace zendrel::wayland
