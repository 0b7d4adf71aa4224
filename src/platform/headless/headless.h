#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/display_driver.h"
#include "platform/platform.h"

// Controls of the in-memory platform, for tests and headless tools. Windows are
// bitmaps in memory, time is a fake clock that only moves when the program waits or
// sleeps, and input is scheduled for given moments of that clock.
namespace zendrel::headless {

// The display calls on the in-memory screen, as the driver named "headless".
const platform::DisplayDriver& Driver();

// Back to a fresh machine: 1024 x 768 at 24 bits, a display, no windows, clock at 0, no
// back end named or chosen.
void Reset();

void SetScreenSize(int width, int height);
void SetColorDepth(int bits);
// With a reason, OpenDisplay fails with it.
void SetDisplayFailure(const std::string& reason);
// With a reason, HoldInputForLock fails with it, as where another program holds a grab.
void SetLockInputRefusal(const std::string& reason);
// What SetAbruptEndAction was last given; null when nothing.
void (*AbruptEndAction())();
void SetTempPath(const std::string& path);
void SetExecutableName(const std::string& name);
// What every lock's acquiring gives, or the one named.
void SetInstanceLock(platform::InstanceLock result);
void SetInstanceLock(const std::string& name, platform::InstanceLock result);
// Whether the program holds a lock now, or the one named: acquired and not released.
bool InstanceLockHeld();
bool InstanceLockHeld(const std::string& name);
void SetPasswordSetting(platform::PasswordSetting setting);
// Whether ShowInfoScreenApart takes the info screen (as on Linux) or not (as on Windows,
// the default), and the generator states that it was given.
void SetShowsInfoScreenApart(bool shows);
std::vector<std::uint32_t> InfoScreenApartSeeds();
// The process is the info screen's own (InfoScreenApartRequest), with that state; and how
// often it said that its info screen shows.
void SetInfoScreenApartRequest(std::optional<std::uint32_t> random_seed);
int InfoScreenShownApart();
// Whether a daemon hosts savers in its windows, as on X11 (the default), or not, as on
// Windows.
void SetHostsInDaemonWindows(bool hosts);
// With a reason, the display has no windows of other programs to draw in
// (DrawsInForeignWindows), as on Wayland; without one it has, as on X11 (the default).
void SetNoForeignWindows(const std::string& reason);
// Whether "--help" and "--version" ask the program about itself, as on Linux (the
// default), or run the saver, as on Windows.
void SetAnswersHelpAndVersion(bool answers);
// The answers VerifyPassword gives, in order; when they run out it refuses.
void SetPasswordAnswers(std::vector<bool> answers);
int PasswordQuestions();
// The password check service, as where the OS has no password dialog of its own: once
// set, HasPasswordDialog is false. A check accepts the right password and refuses any
// other, posting its end delay_ms later on the clock; with an error text every check
// ends in an error with that text. The user is "tester". With account_refused the right
// password ends in kAccountRefused. Every check says the messages at once, with one
// WM_PASSWORDNOTE. With a cannot_start text no check starts: StartPasswordCheck throws
// an error with that text.
struct PasswordCheckScript {
  std::string right;
  std::uint64_t delay_ms = 0;
  std::string error;
  bool account_refused = false;
  std::vector<std::string> messages;
  std::string cannot_start;
};
void SetPasswordCheck(PasswordCheckScript script);
// The secrets that were given to checks, in order.
const std::vector<std::string>& CheckedPasswords();
// Whether the program has said that it holds secrets (GuardSecrets).
bool SecretsGuarded();
// A service that shows no dialog takes no parent window from the command line.
void SetPasswordChangeService(bool available, bool needs_parent_window = true);
// The parent window handles that the password change was called with.
const std::vector<std::intptr_t>& PasswordChanges();

// Each bitmap drawn costs this much of the clock, as on a display far away.
void SetDrawCost(int milliseconds);

// Whether windows lend 32-bit pixels (LendPixels), as most screens do; they do unless
// set. Their fourth byte is kLentFourth.
void SetLendsPixels(bool lends);
constexpr std::uint8_t kLentFourth = 0xC3;

// The MIDI sequencer: every piece lasts this long on the clock (64 s unless set).
void SetMusicLength(std::uint64_t milliseconds);
// Opens, or plays, fail with this code from now on (0: they work).
void SetMciOpenError(std::uint32_t error);
void SetMciPlayError(std::uint32_t error);
// Notifications arrive this much later than their cause, as a busy system posts them.
void SetMciNotifyDelay(std::uint64_t milliseconds);
// The commands the sequencer was given, in order: "open FILE", "close", "status mode",
// "seek start", "play", "stop", each with " notify" when it asked for notification.
const std::vector<std::string>& MciCommands();
bool MusicPlaying();

// The addresses that the desktop was asked to open, in order.
const std::vector<std::string>& ShellOpens();

void SetCursorPos(int x, int y);
int CursorCounter();

// Delivers the message when the clock reaches at_ms. With window 0 it goes to the
// topmost visible window of ours at that moment.
void Schedule(std::uint64_t at_ms, platform::Message message);
// Runs the action when the clock reaches at_ms (for changes of a foreign window).
void ScheduleAction(std::uint64_t at_ms, std::function<void()> action);
std::uint64_t Now();
// The system asks the program to end when the clock reaches at_ms, as a SIGTERM would:
// EndRequested turns true and the loop gets WM_END_FROM_OUTSIDE, once the program
// watches for it (WatchEndRequests); before that the request is lost.
void ScheduleEndFromOutside(std::uint64_t at_ms);
bool WatchingEndRequests();

struct WindowState {
  platform::WindowSetup setup;
  bool visible = false;
  bool enabled = true;  // SetWindowEnabled
  bool foreign = false;
  bool exists = true;
  bool watched = false;  // WatchForeignWindow: its changes come as messages
  // The client area's pixels, 24-bit BGR rows.
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
  // Bitmaps drawn and lent pixels shown.
  int bitmap_draws = 0;
  // The size of the last bitmap drawn, before clipping.
  int last_bitmap_width = 0, last_bitmap_height = 0;
  int lent_shows = 0;
  // Lent pixels shown whose fourth byte was not kLentFourth.
  int lent_fourth_faults = 0;
};

// Our windows and the foreign ones, by handle, destroyed ones included.
WindowState* Window(platform::WindowHandle window);
std::vector<platform::WindowHandle> Windows();
// A window of another program, such as a preview window, with a rectangle.
platform::WindowHandle CreateForeignWindow(const platform::Box& rect, bool visible);
void SetForeignWindowVisible(platform::WindowHandle window, bool visible);
void DestroyForeignWindow(platform::WindowHandle window);
// A new size for a foreign window (its pixels cleared); a watched one gets WM_SIZE and a
// paint.
void ResizeForeignWindow(platform::WindowHandle window, int width, int height);

struct TextDraw {
  platform::WindowHandle window;
  platform::TextFont font;
  int x, y;
  std::string text;
};
// Every text drawn since the last reset, in order.
const std::vector<TextDraw>& TextDraws();

// ---- Settings file ----------------------------------------------------------------------

// The profile functions keep their files in memory, names matched regardless of case.
void SetProfileString(const std::string& file, const std::string& section,
                      const std::string& key, const std::string& value);
// The stored value; nothing when the file has no such key.
std::optional<std::string> ProfileString(const std::string& file, const std::string& section,
                                         const std::string& key);
// While set, every write fails and changes nothing, as on a write-protected file.
void SetProfileWritesFail(bool fail);
// Forgets every file and the failure; Reset does it too.
void ClearProfiles();

}  // namespace zendrel::headless
