/*
 * Runs the platform interface on a simulated machine in memory, where windows are arrays of 24-bit
 * pixels and input, music and password checks are events on a fake clock. A single Machine holds
 * the state that the test controls set and that the driver and platform functions read and change.
 * An event goes from the scheduled list through Release into the queue, and GetMessage hands it
 * out, with paints only when the queue is empty. When nothing is ready, GetMessage jumps the clock
 * to the next event instead of waiting. Reset puts a new Machine in place, so handles, device
 * numbers and pointers to window states from before it must not be used after it.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "platform/display_driver.h"
#include "platform/headless/headless.h"
#include "platform/mci_notify.h"
#include "platform/platform.h"

namespace zendrel {

namespace {

// Either a message to deliver or an action to run at a moment of the clock. Where an action is
// set, Release runs it and ignores the message.
struct Scheduled {
  std::uint64_t at;
  // Rises with each entry scheduled, so that entries for the same moment come out in the order
  // they were put in.
  std::uint64_t order;
  platform::Message message;
  std::function<void()> action;
};

// While a device plays, position stays where the play began, and the place now is position + (now
// - started_at): begun at 0 when the clock read 500, the piece is 1500 ms in at 2000. Pause and
// EndPlays bring position up to date when the play stops.
struct MidiDevice {
  std::uint64_t position = 0;  // milliseconds into the piece
  bool playing = false;
  std::uint64_t started_at = 0;  // the clock when it began playing from position
};

// The defaults here are the fresh machine that Reset gives, so state kept in a new field is reset
// with the rest without further code.
struct Machine {
  platform::ScreenSize screen{1024, 768};
  int depth = 24;
  std::string display_failure;
  std::string lock_input_refusal;  // why the input cannot be held for a lock, where not
  std::string temp_path;
  bool temp_path_set = false;
  std::string executable = "zendrel-saver";
  platform::InstanceLock lock = platform::InstanceLock::kAcquired;  // for every name
  std::map<std::string, platform::InstanceLock> named_locks;       // but these
  // A set, so a name acquired twice is free after one release.
  std::set<std::string> held_locks;
  bool shows_info_screen_apart = false;
  std::vector<std::uint32_t> info_screen_apart_seeds;
  std::optional<std::uint32_t> info_screen_apart_request;
  int info_screen_shown_apart = 0;
  platform::PasswordSetting password = platform::PasswordSetting::kNoKey;
  bool hosts_in_daemon_windows = true;
  std::string no_foreign_windows;  // why the display has none, where it has none
  bool answers_help_and_version = true;
  std::deque<bool> answers;
  int questions = 0;
  std::optional<headless::PasswordCheckScript> check;
  std::vector<std::string> checked;
  // The number of the last check started. The first is 1, so 0 names no check.
  std::uint32_t checks = 0;
  bool secrets_guarded = false;
  bool password_change = false;
  bool password_change_needs_parent = true;
  bool watching_end = false;
  bool end_requested = false;
  void (*abrupt_end_action)() = nullptr;
  // 0 until ScreenRootWindow first makes the window.
  platform::WindowHandle root = 0;
  std::vector<std::intptr_t> changes;
  platform::Point cursor{};
  std::uint64_t now = 0;
  int draw_cost = 0;
  bool lends = true;
  // There is one loan at a time for the whole machine; window 0 means that nothing is lent. A new
  // loan ends the one before it, whichever window that was for.
  struct {
    platform::WindowHandle window = 0;
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // words, as a screen's pixels are
  } lent;
  std::uint64_t order = 0;
  std::vector<Scheduled> scheduled;
  std::deque<platform::Message> queue;
  std::vector<platform::WindowHandle> paints;  // windows waiting for a WM_PAINT, in order
  std::map<platform::WindowHandle, headless::WindowState> windows;
  // Showing a window puts it at the back, hiding or destroying it takes it out.
  std::vector<platform::WindowHandle> stacking;  // shown order, the last on top
  // Our windows and foreign ones share this count, and the states of destroyed windows stay in the
  // map, so no handle comes twice before a Reset.
  platform::WindowHandle next_handle = 0x100;
  std::vector<headless::TextDraw> texts;
  // The MIDI sequencer: a piece of a given length that plays on the clock.
  std::uint64_t music_length = 64000;
  std::uint32_t open_error = 0, play_error = 0;
  std::uint64_t notify_delay = 0;
  std::vector<std::string> shell_opens;
  std::vector<std::string> mci_commands;
  std::map<platform::MciDevice, MidiDevice> devices;
  platform::MciDevice next_device = 1;
  platform::MciNotifications notifications;
};

// Made on first use, so it is ready even for code that runs while other statics are being set up.
Machine& M() {
  static Machine machine;
  return machine;
}

// For calls that make no sense without a window. A destroyed window still counts, as its state
// stays; a handle that was never given out throws.
headless::WindowState& Require(platform::WindowHandle window) {
  headless::WindowState* state = headless::Window(window);
  if (state == nullptr) throw std::logic_error("headless: no window " + std::to_string(window));
  return *state;
}

// Clears every pixel to 0, even when the size stays as it was, and takes a negative size as 0.
// Rows have no padding: pixel (x, y) starts at byte (y * width + x) * 3, so (2, 1) in a window 10
// wide is at 36.
void Resize(headless::WindowState& state, int width, int height) {
  state.width = std::max(width, 0);
  state.height = std::max(height, 0);
  state.pixels.assign(static_cast<std::size_t>(state.width) * state.height * 3, 0);
}

// Looks from the top of the stacking down. Gives 0 when no window of ours is visible, and Release
// then drops the message it wanted to place.
platform::WindowHandle Topmost() {
  for (auto it = M().stacking.rbegin(); it != M().stacking.rend(); ++it) {
    const headless::WindowState* state = headless::Window(*it);
    if (state != nullptr && state->visible && !state->foreign) return *it;
  }
  return 0;
}

// Plays that have reached the end of the piece by the clock.
void EndPlays() {
  for (auto& [device, midi] : M().devices) {
    // The play ends when the clock has covered what was left of the piece: begun from 4000 at
    // clock 1000, a piece of 64000 ends at 61000, that moment included.
    if (!midi.playing || midi.started_at + (M().music_length - midi.position) > M().now) continue;
    midi.playing = false;
    // Left at the full length, which is how MciAtEnd tells a finished piece from one that was
    // stopped on the way.
    midi.position = M().music_length;
    M().notifications.Ended(device);
  }
}

// The moment the first play now running reaches its end, or UINT64_MAX.
std::uint64_t NextPlayEnd() {
  std::uint64_t next = UINT64_MAX;
  for (const auto& [device, midi] : M().devices) {
    // A play's end is worked out from its device and has no entry in the scheduled list, so
    // GetMessage needs this moment as well to know how far it may jump.
    if (midi.playing) next = std::min(next, midi.started_at + (M().music_length - midi.position));
  }
  return next;
}

// Moves everything due by the clock into the queue, in order.
void Release() {
  // Comes first, so that an action run below finds the sequencer up to date with the clock.
  EndPlays();
  auto& scheduled = M().scheduled;
  // Entries are appended in whatever order they were scheduled. std::sort does not keep equal
  // elements in place, hence the second key.
  std::sort(scheduled.begin(), scheduled.end(), [](const Scheduled& a, const Scheduled& b) {
    return a.at != b.at ? a.at < b.at : a.order < b.order;
  });
  while (!scheduled.empty() && scheduled.front().at <= M().now) {
    // Moved out and erased before the action runs, because an action may schedule more and so
    // reallocate the list. What it adds goes to the back and is sorted in on the next call.
    Scheduled next = std::move(scheduled.front());
    scheduled.erase(scheduled.begin());
    if (next.action) {
      next.action();
      continue;
    }
    // The target is settled at delivery, not when the message was scheduled, so it follows windows
    // opened or closed in between. With no visible window of ours the message is lost.
    if (next.message.window == 0) next.message.window = Topmost();
    if (next.message.window != 0) M().queue.push_back(next.message);
  }
}

// A program that only ever works and never waits would run for ever; a day of its
// clock is where a test of it stops.
void Advance(int milliseconds) {
  // A negative time counts as 0, so the clock never runs back. GetMessage moves the clock without
  // this limit, but once it is past the day the next Sleep or draw stops the run, even one that
  // costs 0 ms.
  constexpr std::uint64_t kDay = 24ull * 3600 * 1000;
  M().now += static_cast<std::uint64_t>(std::max(milliseconds, 0));
  if (M().now > kDay) {
    std::fprintf(stderr, "headless: a day of the clock went by without an end\n");
    std::abort();
  }
}

}  // namespace

// ---- Controls ----

void headless::Reset() {
  // The settings files and the display calls keep their state outside Machine, so each needs its
  // own call after it.
  M() = Machine{};
  ClearProfiles();
  platform::ResetDisplayCalls();
}
void headless::SetScreenSize(int width, int height) { M().screen = {width, height}; }
void headless::SetColorDepth(int bits) { M().depth = bits; }
void headless::SetDisplayFailure(const std::string& reason) { M().display_failure = reason; }
void headless::SetLockInputRefusal(const std::string& reason) {
  M().lock_input_refusal = reason;
}
// The flag makes an empty path a valid choice: TempPath then returns it as it is instead of asking
// the system.
void headless::SetTempPath(const std::string& path) {
  M().temp_path = path;
  M().temp_path_set = true;
}
void headless::SetExecutableName(const std::string& name) { M().executable = name; }
void headless::SetInstanceLock(platform::InstanceLock result) { M().lock = result; }
// A result for a name outranks the general one, whichever was set last. Neither changes which
// locks are already held.
void headless::SetInstanceLock(const std::string& name, platform::InstanceLock result) {
  M().named_locks[name] = result;
}
bool headless::InstanceLockHeld() { return !M().held_locks.empty(); }
bool headless::InstanceLockHeld(const std::string& name) { return M().held_locks.count(name) != 0; }
void headless::SetPasswordSetting(platform::PasswordSetting setting) { M().password = setting; }
void headless::SetHostsInDaemonWindows(bool hosts) { M().hosts_in_daemon_windows = hosts; }
void headless::SetNoForeignWindows(const std::string& reason) { M().no_foreign_windows = reason; }
void headless::SetAnswersHelpAndVersion(bool answers) { M().answers_help_and_version = answers; }
// Replaces the answers still left from an earlier call; the count of questions goes on.
void headless::SetPasswordAnswers(std::vector<bool> answers) {
  M().answers.assign(answers.begin(), answers.end());
}
int headless::PasswordQuestions() { return M().questions; }
// A check already started keeps its scheduled verdict, but PasswordCheckError and
// PasswordCheckMessages read the script that was set last.
void headless::SetPasswordCheck(PasswordCheckScript script) { M().check = std::move(script); }
const std::vector<std::string>& headless::CheckedPasswords() { return M().checked; }
bool headless::SecretsGuarded() { return M().secrets_guarded; }
void headless::SetPasswordChangeService(bool available, bool needs_parent_window) {
  M().password_change = available;
  M().password_change_needs_parent = needs_parent_window;
}
const std::vector<std::intptr_t>& headless::PasswordChanges() { return M().changes; }
void headless::SetLendsPixels(bool lends) { M().lends = lends; }
void headless::SetDrawCost(int milliseconds) { M().draw_cost = milliseconds; }
void headless::SetMusicLength(std::uint64_t milliseconds) { M().music_length = milliseconds; }
void headless::SetMciOpenError(std::uint32_t error) { M().open_error = error; }
void headless::SetMciPlayError(std::uint32_t error) { M().play_error = error; }
void headless::SetMciNotifyDelay(std::uint64_t milliseconds) { M().notify_delay = milliseconds; }
const std::vector<std::string>& headless::ShellOpens() { return M().shell_opens; }
const std::vector<std::string>& headless::MciCommands() { return M().mci_commands; }
bool headless::MusicPlaying() {
  // Sleep and draws move the clock without ending plays, so without this a piece that has run out
  // would still count as playing.
  EndPlays();
  return std::any_of(M().devices.begin(), M().devices.end(),
                     [](const auto& device) { return device.second.playing; });
}
void headless::SetCursorPos(int x, int y) { M().cursor = {x, y}; }
int headless::CursorCounter() { return platform::CursorCounter(); }
std::uint64_t headless::Now() { return M().now; }

// A moment already past is allowed: the message comes out at the next Release.
void headless::Schedule(std::uint64_t at_ms, platform::Message message) {
  M().scheduled.push_back(Scheduled{at_ms, M().order++, message, nullptr});
}

// The action runs inside Release, thus during GetMessage or IsWindowVisible. If the program sleeps
// from 0 to 500, an action due at 100 runs at the first such call after it, with the clock at 500.
void headless::ScheduleAction(std::uint64_t at_ms, std::function<void()> action) {
  M().scheduled.push_back(Scheduled{at_ms, M().order++, {}, std::move(action)});
}

void headless::ScheduleEndFromOutside(std::uint64_t at_ms) {
  ScheduleAction(at_ms, [] {
    // Nothing happens before the program watches, nor after a request was accepted, so the loop
    // gets a single message however many ends are scheduled.
    if (!M().watching_end || M().end_requested) return;
    M().end_requested = true;
    // Put straight into the queue with window 0. Through Schedule it would be given to the topmost
    // window, or be lost when there is none.
    M().queue.push_back(platform::Message{0, platform::WM_END_FROM_OUTSIDE, 0, 0});
  });
}

bool headless::WatchingEndRequests() { return M().watching_end; }

// Null for a handle that was never given out. The pointer stays good while other windows are
// added, since a map does not move its elements.
headless::WindowState* headless::Window(platform::WindowHandle window) {
  const auto it = M().windows.find(window);
  return it == M().windows.end() ? nullptr : &it->second;
}

// In order of creation, as handles rise and the map is sorted by them.
std::vector<platform::WindowHandle> headless::Windows() {
  std::vector<platform::WindowHandle> handles;
  for (const auto& [handle, state] : M().windows) handles.push_back(handle);
  return handles;
}

// The window is put in no stacking order and gets no first paint; messages about it come only once
// it is watched.
platform::WindowHandle headless::CreateForeignWindow(const platform::Box& rect, bool visible) {
  const platform::WindowHandle handle = M().next_handle++;
  WindowState& state = M().windows[handle];
  state.setup.bounds = rect;
  state.visible = visible;
  state.foreign = true;
  Resize(state, rect.right - rect.left, rect.bottom - rect.top);
  return handle;
}

void headless::SetForeignWindowVisible(platform::WindowHandle window, bool visible) {
  Require(window).visible = visible;
}

// The state stays in the map with exists false, so tests can still look at it.
void headless::DestroyForeignWindow(platform::WindowHandle window) {
  WindowState& state = Require(window);
  state.exists = false;
  state.visible = false;
  if (state.watched) M().queue.push_back(platform::Message{window, platform::WM_DESTROY, 0, 0});
}

// The top left corner stays and the pixels are cleared, whether or not the window is watched.
void headless::ResizeForeignWindow(platform::WindowHandle window, int width, int height) {
  WindowState& state = Require(window);
  state.setup.bounds.right = state.setup.bounds.left + width;
  state.setup.bounds.bottom = state.setup.bounds.top + height;
  Resize(state, width, height);
  if (!state.watched) return;
  // The size goes into the queue and the paint into the list of paints, which is served after it,
  // so the program learns the new size before it is asked to draw.
  M().queue.push_back(
      platform::Message{window, platform::WM_SIZE, 0, platform::MakePointParam(width, height)});
  platform::InvalidateWindow(window);
}

const std::vector<headless::TextDraw>& headless::TextDraws() { return M().texts; }

// Takes nothing and returns a pointer to a function that takes nothing and returns nothing.
void (*headless::AbruptEndAction())() { return M().abrupt_end_action; }

namespace {

// Writes count 32-bit pixels as 24-bit ones; the number whose fourth byte is not the one
// lent. A soak shows a million of these rows, and the sanitizers' checks of each pixel
// cost it more than the rest of its run: the caller checks each row's bounds instead.
__attribute__((no_sanitize("address", "undefined"))) int NarrowRow(const std::uint32_t* from,
                                                                   std::uint8_t* to, int count) {
  int faults = 0;
  for (int i = 0; i < count; ++i, to += 3) {
    std::uint8_t bytes[4];
    const std::uint32_t pixel = from[i];
    // The bytes as they lie in memory, on either byte order.
    std::memcpy(bytes, &pixel, 4);
    to[0] = bytes[0];
    to[1] = bytes[1];
    to[2] = bytes[2];
    // A fault is only counted: the pixel's other three bytes are written all the same. For count
    // pixels the row reads 4 * count bytes and writes 3 * count.
    faults += bytes[3] != headless::kLentFourth;
  }
  return faults;
}

}  // namespace

// ---- The display driver ----

namespace {

using platform::Box;
using platform::LentPixels;
using platform::PixelRows;
using platform::TextFont;
using platform::WindowHandle;
using platform::WindowSetup;

bool Available() { return true; }

// An empty reason means success, so reason is overwritten in both cases. HoldInputForLock and
// DrawsInForeignWindows work the same way.
bool OpenDisplay(std::string& reason) {
  reason = M().display_failure;
  return reason.empty();
}

// Windows and their pixels stay as they are, for tests to look at.
void CloseDisplay() {}

platform::ScreenSize GetScreenSize() { return M().screen; }

int GetColorDepth() { return M().depth; }

// The window starts hidden and outside the stacking order; SetWindowVisible puts it on top and
// asks for its first paint.
platform::WindowHandle CreateWindow(const WindowSetup& setup) {
  const WindowHandle handle = M().next_handle++;
  headless::WindowState& state = M().windows[handle];
  state.setup = setup;
  Resize(state, setup.bounds.right - setup.bounds.left, setup.bounds.bottom - setup.bounds.top);
  return handle;
}

// The state stays, so that tests can look at a window after the program has ended.
void DestroyWindow(WindowHandle window) {
  headless::WindowState& state = Require(window);
  state.exists = false;
  state.visible = false;
  // Out of both lists, so no WM_PAINT comes for it any more. Messages already in the queue stay
  // there and can still arrive with its handle.
  auto& stacking = M().stacking;
  stacking.erase(std::remove(stacking.begin(), stacking.end(), window), stacking.end());
  auto& paints = M().paints;
  paints.erase(std::remove(paints.begin(), paints.end(), window), paints.end());
}

// Clears the pixels even when the window only moves, and asks for no paint and posts no WM_SIZE.
void SetWindowBounds(WindowHandle window, const Box& bounds) {
  headless::WindowState& state = Require(window);
  state.setup.bounds = bounds;
  Resize(state, bounds.right - bounds.left, bounds.bottom - bounds.top);
}

void SetWindowCaption(WindowHandle window, const std::string& caption) {
  Require(window).setup.caption = caption;
}

// A window waits at most once, in the place of its first request, so several calls before the
// paint give one WM_PAINT.
void InvalidateWindow(WindowHandle window) {
  auto& paints = M().paints;
  if (std::find(paints.begin(), paints.end(), window) == paints.end()) paints.push_back(window);
}

bool HoldInputForLock(int, std::string& reason) {
  reason = M().lock_input_refusal;
  return reason.empty();
}

void SetWindowVisible(WindowHandle window, bool visible) {
  headless::WindowState& state = Require(window);
  // Showing a window that is already visible neither raises it nor repaints it.
  if (state.visible == visible) return;
  state.visible = visible;
  auto& stacking = M().stacking;
  // Taken out of both lists whichever way the change goes: hiding drops a paint still waiting, and
  // showing then adds the window once, on top.
  stacking.erase(std::remove(stacking.begin(), stacking.end(), window), stacking.end());
  auto& paints = M().paints;
  paints.erase(std::remove(paints.begin(), paints.end(), window), paints.end());
  if (visible) {
    stacking.push_back(window);
    InvalidateWindow(window);
  }
}

// An unknown handle is ignored here, not an error. The state is only recorded: Topmost still picks
// a disabled window.
void SetWindowEnabled(WindowHandle window, bool enabled) {
  if (headless::WindowState* state = headless::Window(window)) state->enabled = enabled;
}

// Nothing to do, since TakeMessage took the window off the list of paints when it gave the
// WM_PAINT.
void BeginPaint(WindowHandle) {}

void EndPaint(WindowHandle) {}

void DrawBitmap(WindowHandle window, int x, int y, const PixelRows& rows) {
  headless::WindowState& state = Require(window);
  // Counted and charged to the clock before clipping, so a bitmap wholly outside the window costs
  // the same as a visible one.
  ++state.bitmap_draws;
  Advance(M().draw_cost);
  state.last_bitmap_width = rows.width;
  state.last_bitmap_height = rows.height;
  // The columns of the window that the bitmap covers. A bitmap 100 wide at x = -10 in a window 50
  // wide gives 0 to 50.
  const int left = std::max(x, 0), right = std::min(x + rows.width, state.width);
  // Beyond either side the width would be negative and turn into a huge size in the memcpy.
  if (left >= right) return;
  for (int row = std::max(y, 0); row < std::min(y + rows.height, state.height); ++row) {
    // Skips what was clipped at the left and the top: with x = -10 the copy starts 30 bytes into
    // the row, and with y = -5 the first row copied is row 5.
    const std::uint8_t* from = rows.first_row + (row - y) * rows.stride + 3 * (left - x);
    std::memcpy(&state.pixels[(static_cast<std::size_t>(row) * state.width + left) * 3], from,
                3 * static_cast<std::size_t>(right - left));
  }
}

platform::LentPixels LendPixels(WindowHandle window, int x, int y, int width,
                                          int height) {
  auto& lent = M().lent;
  // An earlier loan ends here even when this one is refused.
  lent.window = 0;
  const headless::WindowState& state = Require(window);
  // A rectangle that does not lie wholly inside the window is refused, not clipped; the empty
  // result tells the caller that nothing was lent.
  if (!M().lends || width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > state.width ||
      y + height > state.height) {
    return {};
  }
  // Words left from an earlier loan keep their values, so a borrower must write every pixel, the
  // fourth byte included, or ShowLentPixels shows and counts the old ones.
  lent.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  lent.window = window;
  lent.x = x;
  lent.y = y;
  lent.width = width;
  lent.height = height;
  // The stride is in bytes, 4 to a pixel with no padding: 400 for a width of 100.
  return LentPixels{reinterpret_cast<std::uint8_t*>(lent.pixels.data()),
                    4 * static_cast<std::ptrdiff_t>(width), headless::kLentFourth};
}

void ShowLentPixels(WindowHandle window) {
  auto& lent = M().lent;
  // A loan that belongs to another window stays open.
  if (lent.window == 0 || lent.window != window) return;
  // Ends the loan, so it can be shown once; the rectangle and the pixels stay in place for the
  // code below.
  lent.window = 0;
  headless::WindowState& state = Require(window);
  ++state.bitmap_draws;
  ++state.lent_shows;
  Advance(M().draw_cost);
  state.last_bitmap_width = lent.width;
  state.last_bitmap_height = lent.height;
  for (int row = 0; row < lent.height; ++row) {
    const std::size_t first = static_cast<std::size_t>(row) * lent.width;
    const std::size_t target = (static_cast<std::size_t>(lent.y + row) * state.width + lent.x) * 3;
    // The window may have been resized since LendPixels checked the rectangle, so each row is held
    // against the ends of both buffers. NarrowRow runs without the sanitizers and relies on this.
    if (first + lent.width > lent.pixels.size() || target + 3 * lent.width > state.pixels.size()) {
      std::fprintf(stderr, "headless: lent pixels out of their window\n");
      std::abort();
    }
    const std::uint32_t* from = &lent.pixels[first];
    state.lent_fourth_faults += NarrowRow(from, &state.pixels[target], lent.width);
  }
}

// The text is only recorded: no pixel changes, the clock stands still and the handle is not
// checked.
void DrawText(WindowHandle window, const TextFont& font, int x, int y,
                        std::string_view line) {
  M().texts.push_back(headless::TextDraw{window, font, x, y, std::string(line)});
}

// Every character as wide as half the font's height.
int TextWidth(const TextFont& font, std::string_view line) {
  // Five characters at height 16 give 5 * 8 = 40. It counts bytes, so a character stored in two
  // bytes is twice as wide, and the floor of 1 keeps text at height 1 from having no width.
  return static_cast<int>(line.size()) * std::max(font.pixel_height / 2, 1);
}

// A quarter of the height is added as spacing, in whole pixels: 16 gives 20, 10 gives 12.
int LineHeight(const TextFont& font) { return font.pixel_height + font.pixel_height / 4; }

// Made at the first call with the screen's size at that moment; a later SetScreenSize does not
// resize it. It is a foreign window like others, so it can be watched and appears in Windows.
platform::WindowHandle ScreenRootWindow() {
  if (M().root == 0) {
    M().root = headless::CreateForeignWindow({0, 0, M().screen.width, M().screen.height}, true);
  }
  return M().root;
}

// From here on ResizeForeignWindow and DestroyForeignWindow post messages for the window. Our own
// windows, destroyed ones and unknown handles are refused.
bool WatchForeignWindow(WindowHandle window) {
  headless::WindowState* state = headless::Window(window);
  if (state == nullptr || !state->exists || !state->foreign) return false;
  state->watched = true;
  return true;
}

bool WindowExists(WindowHandle window) {
  const headless::WindowState* state = headless::Window(window);
  return state != nullptr && state->exists;
}

bool IsWindowVisible(WindowHandle window) {
  // Runs the actions due by now, so a program that only sleeps and asks still sees a foreign
  // window go. It may also put messages into the queue.
  Release();
  const headless::WindowState* state = headless::Window(window);
  return state != nullptr && state->exists && state->visible;
}

// On failure box is left as it was.
bool GetWindowRect(WindowHandle window, Box& box) {
  if (!WindowExists(window)) return false;
  box = headless::Window(window)->setup.bounds;
  return true;
}

platform::Point GetCursorPos() { return M().cursor; }

bool DrawsInForeignWindows(std::string& reason) {
  reason = M().no_foreign_windows;
  return reason.empty();
}

// The cursor is only a counter here, which the tests read.
void ApplyCursor(int) {}

}  // namespace

// Static, so the pointer that DisplayDrivers keeps stays good.
const platform::DisplayDriver& headless::Driver() {
  static const platform::DisplayDriver driver{
      .name = "headless",
      .available = Available,
      .open_display = OpenDisplay,
      .close_display = CloseDisplay,
      .get_screen_size = GetScreenSize,
      .get_color_depth = GetColorDepth,
      .create_window = CreateWindow,
      .destroy_window = DestroyWindow,
      .set_window_bounds = SetWindowBounds,
      .set_window_caption = SetWindowCaption,
      .set_window_visible = SetWindowVisible,
      .hold_input_for_lock = HoldInputForLock,
      .invalidate_window = InvalidateWindow,
      .set_window_enabled = SetWindowEnabled,
      .begin_paint = BeginPaint,
      .end_paint = EndPaint,
      .draw_bitmap = DrawBitmap,
      .lend_pixels = LendPixels,
      .show_lent_pixels = ShowLentPixels,
      .draw_text = DrawText,
      .text_width = TextWidth,
      .line_height = LineHeight,
      .draws_in_foreign_windows = DrawsInForeignWindows,
      .screen_root_window = ScreenRootWindow,
      .watch_foreign_window = WatchForeignWindow,
      .window_exists = WindowExists,
      .is_window_visible = IsWindowVisible,
      .get_window_rect = GetWindowRect,
      .apply_cursor = ApplyCursor,
      .get_cursor_pos = GetCursorPos,
      // Its GetMessage waits on the fake clock, without a connection.
      .read_arrived_events = nullptr,
      .prepare_wait = nullptr,
      .finish_wait = nullptr,
      .do_chores = nullptr,
  };
  return driver;
}

// ---- The rest of the platform ----

void platform::SetAbruptEndAction(void (*action)()) { M().abrupt_end_action = action; }

// The system's own box is what the tests look at.
bool platform::ShowNativeMessageBox(const std::string&, const std::string&, bool) { return false; }

bool platform::HostsInDaemonWindows() { return M().hosts_in_daemon_windows; }

namespace {

// Queued messages first, then one paint; as the X11 and Windows loops give them.
bool TakeMessage(platform::Message& message) {
  Machine& m = M();
  if (!m.queue.empty()) {
    message = m.queue.front();
    m.queue.pop_front();
    return true;
  }
  if (m.paints.empty()) return false;
  message = platform::Message{m.paints.front(), platform::WM_PAINT, 0, 0};
  // Taken off before the program paints, so a window invalidated during its own paint gets another
  // WM_PAINT.
  m.paints.erase(m.paints.begin());
  return true;
}

}  // namespace

// Gives what is ready without moving the clock, else makes one jump: at 1000 with a timeout of 500
// it goes to 1200 if something is due then, else to 1500. A negative timeout waits without limit.
// False can come before the timeout is over, when what fell due was an action or a message with no
// window to take it.
bool platform::GetMessage(Message& message, int timeout_ms) {
  Machine& m = M();
  Release();
  if (TakeMessage(message)) return true;
  // Waiting moves the clock to the next scheduled moment or the end of the wait.
  std::uint64_t until = timeout_ms < 0 ? UINT64_MAX : m.now + static_cast<std::uint64_t>(timeout_ms);
  for (const Scheduled& s : m.scheduled) until = std::min(until, s.at);
  until = std::min(until, NextPlayEnd());
  // Reached only with a negative timeout, nothing scheduled and no play running. On a real system
  // the program would hang here; throwing makes the test fail at once.
  if (until == UINT64_MAX) {
    throw std::logic_error("headless: the program waits for input that nothing will send");
  }
  // An action run by the first Release may have scheduled something for a moment already past, and
  // the clock must not go back to it.
  m.now = std::max(m.now, until);
  Release();
  return TakeMessage(message);
}

std::uint64_t platform::TickCount() { return M().now; }

void platform::Sleep(int milliseconds) { Advance(milliseconds); }

void platform::WatchEndRequests() { M().watching_end = true; }
bool platform::EndRequested() { return M().end_requested; }

// The result is what the test set and does not depend on held_locks, so a name that is held can be
// acquired again. Only kAcquired records the name.
platform::InstanceLock platform::AcquireInstanceLock(const std::string& name) {
  const auto named = M().named_locks.find(name);
  const platform::InstanceLock result = named != M().named_locks.end() ? named->second : M().lock;
  if (result == platform::InstanceLock::kAcquired) M().held_locks.insert(name);
  return result;
}
void platform::ReleaseInstanceLock(const std::string& name) { M().held_locks.erase(name); }
std::string platform::ExecutableName() { return M().executable; }

// As on Windows unless a test says otherwise: the info screen shows in the saver's process.
bool platform::ShowInfoScreenApart(std::uint32_t random_seed) {
  // The state is recorded only when the info screen is taken.
  if (!M().shows_info_screen_apart) return false;
  M().info_screen_apart_seeds.push_back(random_seed);
  return true;
}
std::optional<std::uint32_t> platform::InfoScreenApartRequest() {
  return M().info_screen_apart_request;
}
void platform::InfoScreenShowsApart() { ++M().info_screen_shown_apart; }

void headless::SetShowsInfoScreenApart(bool shows) { M().shows_info_screen_apart = shows; }
std::vector<std::uint32_t> headless::InfoScreenApartSeeds() { return M().info_screen_apart_seeds; }
void headless::SetInfoScreenApartRequest(std::optional<std::uint32_t> random_seed) {
  M().info_screen_apart_request = random_seed;
}
int headless::InfoScreenShownApart() { return M().info_screen_shown_apart; }

// The display is chosen as on Linux, among the drivers there are here.
std::vector<std::string> platform::CommandLineArguments(int argc, char** argv) {
  // Leaves out the program's name, so argc must be at least 1.
  std::vector<std::string> arguments(argv + 1, argv + argc);
  NameDisplayDriver(TakeBackendArguments(arguments));
  return arguments;
}

bool platform::AnswersHelpAndVersion() { return M().answers_help_and_version; }

std::string platform::TempPath() {
  if (M().temp_path_set) return M().temp_path;
  std::error_code error;
  const std::filesystem::path path = std::filesystem::temp_directory_path(error);
  // An empty string stands for no temporary directory.
  if (error) return {};
  std::string text = path.string();
  // Ends the path with a separator so that a file name can be appended directly: "/tmp" becomes
  // "/tmp/". A path set by a test gets none added.
  if (!text.empty() && text.back() != '/' && text.back() != '\\') {
    text += static_cast<char>(std::filesystem::path::preferred_separator);
  }
  return text;
}

std::string platform::WriteWholeFile(const std::string& path, const void* bytes,
                                     std::size_t size) {
  // Replaces a file that is already there. The return value is the error text, empty on success.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return "cannot create " + path;
  file.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
  // Closed before the check, because buffered bytes may reach the file only now and a failure of
  // that shows in the stream's state.
  file.close();
  if (!file) return "cannot write " + path;
  return {};
}

void platform::ShellOpen(WindowHandle, const std::string& address) {
  M().shell_opens.push_back(address);
}

void platform::PostMessage(const Message& message) {
  // A delayed notification goes through the scheduled list: posted at 1000 with a delay of 200, it
  // arrives once the clock reaches 1200. Other messages are queued at once, behind those already
  // there.
  if (message.message == MM_MCINOTIFY && M().notify_delay > 0) {
    headless::Schedule(M().now + M().notify_delay, message);
    return;
  }
  M().queue.push_back(message);
}

namespace {

void Log(const std::string& command, bool notify) {
  M().mci_commands.push_back(command + (notify ? " notify" : ""));
}

// Null for a number that was never opened or has been closed.
MidiDevice* FindDevice(platform::MciDevice device) {
  const auto found = M().devices.find(device);
  return found == M().devices.end() ? nullptr : &found->second;
}

// A command reaches its device after the plays that have ended by now have ended.
MidiDevice* Command(const std::string& command, bool notify, platform::MciDevice device) {
  // Logged before the device is looked up, so commands to an unknown device appear too. MciAtEnd
  // passes an empty command to leave no trace in the log.
  if (!command.empty()) Log(command, notify);
  EndPlays();
  return FindDevice(device);
}

// Where a device is in the piece now.
void Pause(MidiDevice& midi) {
  // On a device that is not playing started_at is out of date, and adding the time since would
  // move the position.
  if (!midi.playing) return;
  // From position 1000, begun at 5000, the clock at 8000 gives 4000; never past the end of the
  // piece.
  midi.position = std::min(M().music_length, midi.position + (M().now - midi.started_at));
  midi.playing = false;
}

}  // namespace

std::uint32_t platform::MciOpen(const std::string& element, WindowHandle window, bool notify,
                                MciDevice& device) {
  Log("open " + element, notify);
  // A failed open is logged but uses up no device number and leaves device as it was.
  if (M().open_error != 0) return M().open_error;
  device = M().next_device++;
  M().devices[device] = MidiDevice{};
  M().notifications.Completed(device, window, notify);
  return 0;
}

// The number is not given out again before a Reset, so later commands with it get
// MCIERR_INVALID_DEVICE_ID.
std::uint32_t platform::MciClose(MciDevice device) {
  if (!Command("close", false, device)) return MCIERR_INVALID_DEVICE_ID;
  M().notifications.Interrupted(device);
  M().devices.erase(device);
  return 0;
}

std::uint32_t platform::MciIsPlaying(MciDevice device, bool& playing) {
  const MidiDevice* midi = Command("status mode", false, device);
  if (!midi) return MCIERR_INVALID_DEVICE_ID;
  playing = midi->playing;
  return 0;
}

std::uint32_t platform::MciAtEnd(MciDevice device, bool& at_end) {
  const MidiDevice* midi = Command("", false, device);
  if (!midi) return MCIERR_INVALID_DEVICE_ID;
  // Command has ended any finished play by now, so a piece that ran out reads as not playing and
  // at full length, while one stopped or rewound is short of it.
  at_end = !midi->playing && midi->position >= M().music_length;
  return 0;
}

std::uint32_t platform::MciSeekToStart(MciDevice device) {
  MidiDevice* midi = Command("seek start", false, device);
  if (!midi) return MCIERR_INVALID_DEVICE_ID;
  // Remembered before Pause clears it, since only a play that was really cut short is reported as
  // interrupted.
  const bool was_playing = midi->playing;
  Pause(*midi);
  midi->position = 0;
  if (was_playing) M().notifications.Interrupted(device);
  return 0;
}

std::uint32_t platform::MciPlay(MciDevice device, WindowHandle window, bool notify) {
  MidiDevice* midi = Command("play", notify, device);
  if (!midi) return MCIERR_INVALID_DEVICE_ID;
  // Returned before anything changes, so a play already running goes on.
  if (M().play_error != 0) return M().play_error;
  // Brings the position up to date before started_at is set anew, so playing again goes on from
  // the same place: begun at 0 and repeated at 3000, a piece of 64000 still ends at 64000. A piece
  // left at its end is not rewound and ends again at once unless MciSeekToStart came first.
  Pause(*midi);
  midi->playing = true;
  midi->started_at = M().now;
  M().notifications.Playing(device, window, notify);
  return 0;
}

// The position is kept, so a later MciPlay goes on from there. The play is reported as interrupted
// before the stop itself is reported as completed.
std::uint32_t platform::MciStop(MciDevice device, WindowHandle window, bool notify) {
  MidiDevice* midi = Command("stop", notify, device);
  if (!midi) return MCIERR_INVALID_DEVICE_ID;
  Pause(*midi);
  M().notifications.Interrupted(device);
  M().notifications.Completed(device, window, notify);
  return 0;
}

std::string platform::MciErrorText(std::uint32_t error) {
  return "The MIDI sequencer failed (error " + std::to_string(error) + ")";
}

// With an error code the call does not throw for a file that is missing or cannot be removed.
void platform::DeleteFileQuietly(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

platform::PasswordSetting platform::ReadPasswordSetting() { return M().password; }

bool platform::HasPasswordDialog() { return !M().check; }

std::string platform::PasswordUserName() { return "tester"; }

std::uint32_t platform::StartPasswordCheck(const char* secret, std::size_t size,
                                           WindowHandle notify) {
  if (!M().check) throw std::logic_error("headless: no password check is scripted");
  const headless::PasswordCheckScript& script = *M().check;
  // Thrown before anything is recorded, so such a try uses no number and does not appear in
  // CheckedPasswords.
  if (!script.cannot_start.empty()) throw std::runtime_error(script.cannot_start);
  const std::string given(secret, size);
  M().checked.push_back(given);
  const bool right = given == script.right;
  // The verdict is settled now and only its delivery waits. An error text outranks everything, and
  // a wrong password is refused even where the account would be refused too.
  const PasswordVerdict verdict = !script.error.empty() ? PasswordVerdict::kError
                                  : !right              ? PasswordVerdict::kRefused
                                  : script.account_refused ? PasswordVerdict::kAccountRefused
                                                           : PasswordVerdict::kAccepted;
  const std::uint32_t number = ++M().checks;
  // Scheduled before the verdict, so that with a delay of 0 the note still comes first: same
  // moment, lower order.
  if (!script.messages.empty()) {
    headless::Schedule(M().now, Message{notify, WM_PASSWORDNOTE, 0,
                                        static_cast<std::intptr_t>(number)});
  }
  headless::Schedule(M().now + script.delay_ms,
                     Message{notify, WM_PASSWORDCHECKED, static_cast<std::uintptr_t>(verdict),
                             static_cast<std::intptr_t>(number)});
  return number;
}

// Works for each check started so far: after three, 1 to 3 give the text, 0 and 4 an empty string.
std::string platform::PasswordCheckError(std::uint32_t check) {
  return M().check && check >= 1 && check <= M().checks ? M().check->error : std::string();
}

// Only the latest check has its messages; for an earlier number the list is empty.
std::vector<std::string> platform::PasswordCheckMessages(std::uint32_t check) {
  return M().check && check >= 1 && check == M().checks ? M().check->messages
                                                        : std::vector<std::string>();
}

void platform::WipeSecret(void* bytes, std::size_t size) {
  // Volatile, because plain writes to memory that is freed right afterwards may be optimised away.
  volatile auto* p = static_cast<volatile unsigned char*>(bytes);
  for (std::size_t i = 0; i < size; ++i) p[i] = 0;
}

// The empty parentheses fill the buffer with zeros.
platform::SecretBuffer::SecretBuffer(std::size_t size) : size_(size), bytes_(new char[size]()) {}

platform::SecretBuffer::~SecretBuffer() {
  // Wiped before it is freed, as the memory may be handed out again with its old content.
  WipeSecret(bytes_, size_);
  delete[] bytes_;
}

void platform::GuardSecrets() { M().secrets_guarded = true; }

bool platform::VerifyPassword(WindowHandle) {
  // Counted even when the answers have run out.
  ++M().questions;
  if (M().answers.empty()) return false;
  const bool answer = M().answers.front();
  M().answers.pop_front();
  return answer;
}

namespace {

// Holds no state of its own: what it records lies in the Machine and is still there after the
// service is gone.
class RecordingPasswordChange : public platform::PasswordChangeService {
 public:
  bool NeedsParentWindow() const override { return M().password_change_needs_parent; }
  void ChangePassword(std::intptr_t parent_window) override { M().changes.push_back(parent_window); }
};

}  // namespace

// Null means that the system offers no password change.
std::unique_ptr<platform::PasswordChangeService> platform::OpenPasswordChangeService() {
  if (!M().password_change) return nullptr;
  return std::make_unique<RecordingPasswordChange>();
}

}  // namespace zendrel
