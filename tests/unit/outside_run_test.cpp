// Runs that something outside the program steers: the system asking it to end, and a
// screen-saver daemon that hosts the animation in a window of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/hosted.h"
#include "app/startup.h"
#include "fixtures.h"
#include "platform/headless/headless.h"
#include "saver/sprite.h"
#include "scene/scene.h"
#include "ui/application.h"
#include "ui/exception.h"

namespace zendrel {
namespace {

using platform::Message;

class OutsideRun : public test::WholeRunTest {
 protected:
  static void SoundOnInSettings() {
    headless::SetProfileString("control.ini", "Zendrel_Saver", "sound", "on");
  }
  static int Stops() {
    int stops = 0;
    for (const std::string& command : headless::MciCommands()) {
      stops += command.rfind("stop", 0) == 0;
    }
    return stops;
  }
  static bool AnyOwnWindowVisible() {
    for (platform::WindowHandle window : headless::Windows()) {
      const headless::WindowState* state = headless::Window(window);
      if (!state->foreign && state->visible) return true;
    }
    return false;
  }
};

// Whatever runs when the request comes, the program ends at once with 0: the music
// stopped, the music file gone, nothing left on the screen, no info screen.
TEST_F(OutsideRun, EndFromOutsideEndsEveryModeInOrder) {
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    std::uint64_t test_click;  // the dialog's Test, 0 for none
    std::uint64_t key;         // a key that closes the saver, 0 for none
    bool music_stopped;
    std::uint64_t end = 2000;
  } cases[] = {
      {"saver", {"/s"}, 0, 0, true},
      {"dialog", {"/c"}, 0, 0, false},
      {"dialog's Test", {"/c"}, 300, 0, true},
      // A close at 1160 draws 0: the info screen is up when the request comes.
      {"info screen", {"/s"}, 0, 1160, true},
      // The request at that moment shows no info screen: it takes no draw.
      {"saver at the info screen's draw", {"/s"}, 0, 0, true, 1160},
  };
  for (const auto& c : cases) {
    SetUp();
    SCOPED_TRACE(c.name);
    SoundOnInSettings();
    if (c.test_click != 0) test::ScheduleClick(c.test_click, 72, 210);
    if (c.key != 0) headless::Schedule(c.key, Message{0, platform::WM_KEYDOWN, 'A', 0});
    bool music_before = false, shown_before = false;
    headless::ScheduleAction(c.end - 1, [&] {
      music_before = headless::MusicPlaying();
      shown_before = AnyOwnWindowVisible();
    });
    headless::ScheduleEndFromOutside(c.end);
    EXPECT_EQ(RunProgram(c.arguments), 0);
    EXPECT_EQ(headless::Now(), c.end);
    EXPECT_TRUE(shown_before);
    EXPECT_EQ(music_before, c.music_stopped && c.key == 0);
    EXPECT_FALSE(headless::MusicPlaying());
    EXPECT_EQ(Stops() > 0, c.music_stopped);
    EXPECT_FALSE(AnyOwnWindowVisible());
    EXPECT_FALSE(std::filesystem::exists(MusicFile()));
    EXPECT_EQ(headless::CursorCounter(), 0);
    EXPECT_EQ(ScreenBackground, nullptr);
  }
}

TEST_F(OutsideRun, EndFromOutsideEndsThePreview) {
  const auto preview = headless::CreateForeignWindow({0, 0, 152, 112}, true);
  headless::ScheduleEndFromOutside(1000);
  EXPECT_EQ(RunProgram({"/p", std::to_string(preview)}), 0);
  EXPECT_GE(headless::Now(), 1000u);
  EXPECT_LT(headless::Now(), 1000u + 70u);
  EXPECT_TRUE(headless::Window(preview)->visible);
}

// The password change ends by itself before anything could ask it to.
TEST_F(OutsideRun, PasswordChangeWatchesNothingAndEndsAtOnce) {
  EXPECT_EQ(RunProgram({"/a", "1"}), 0);
  EXPECT_FALSE(headless::WatchingEndRequests());
}

TEST_F(OutsideRun, PasswordChangeWithoutADialogNeedsNoHandle) {
  headless::SetPasswordChangeService(true, false);
  for (const auto& arguments : {std::vector<std::string>{"/a"}, {"/a", "junk"}, {"/a", "1234"}}) {
    EXPECT_EQ(RunProgram(arguments), 0) << arguments.size();
  }
  EXPECT_EQ(headless::PasswordChanges(), (std::vector<std::intptr_t>{0, 0, 0}));
  EXPECT_TRUE(headless::Windows().empty());
}

TEST(HostRequest, FromTheArgumentsAndTheDaemonsVariable) {
  const struct {
    std::vector<std::string> arguments;
    const char* variable;
    std::optional<HostRequest> expected;
  } cases[] = {
      {{"/s"}, nullptr, std::nullopt},
      {{"-root"}, nullptr, HostRequest{true, 0}},
      {{"-root"}, "", HostRequest{true, 0}},
      {{"-root"}, "0x2a00007", HostRequest{false, 0x2a00007}},
      {{"-root", "-window-id", "1234"}, "0x2a00007", HostRequest{false, 1234}},
      {{"-window-id", "0X1f"}, nullptr, HostRequest{false, 31}},
      {{"--root"}, nullptr, HostRequest{true, 0}},
      {{"--root", "--window-id", "77"}, nullptr, HostRequest{false, 77}},
      {{"-window-id", "4294967295"}, nullptr, HostRequest{false, 4294967295u}},
      {{}, "77", HostRequest{false, 77}},
      {{"-ROOT"}, nullptr, std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<HostRequest> found = FindHostRequest(c.arguments, c.variable);
    ASSERT_EQ(found.has_value(), c.expected.has_value()) << c.arguments.size();
    if (!found) continue;
    EXPECT_EQ(found->root, c.expected->root);
    EXPECT_EQ(found->window, c.expected->window);
  }
}

TEST(HostRequest, BadWindowIdsAreErrors) {
  const struct {
    std::vector<std::string> arguments;
    const char* variable;
  } cases[] = {
      {{"-window-id"}, nullptr},         {{"-window-id", ""}, nullptr},
      {{"--window-id"}, nullptr},
      {{"-window-id", "0"}, nullptr},    {{"-window-id", "0x"}, nullptr},
      {{"-window-id", "12a"}, nullptr},  {{"-window-id", "0xfg"}, nullptr},
      {{"-window-id", "-5"}, nullptr},   {{"-window-id", "4294967296"}, nullptr},
      {{"-root"}, "window"},
  };
  for (const auto& c : cases) {
    EXPECT_THROW(FindHostRequest(c.arguments, c.variable), EConvertError) << c.arguments.size();
  }
}

class HostedRun : public OutsideRun {};

// The daemon's window gets the background at its size and one tile a tick; the
// program shows nothing of its own, takes no lock, plays the music and cleans up.
TEST_F(HostedRun, DrawsIntoTheHostAtItsSizeUntilToldToEnd) {
  SoundOnInSettings();
  headless::SetInstanceLock(platform::InstanceLock::kAlreadyRunning);
  headless::SetPasswordSetting(platform::PasswordSetting::kOn);
  const auto host = headless::CreateForeignWindow({0, 0, 320, 200}, true);
  bool music = false;
  Bitmap background, tile;
  int tile_x = 0, tile_y = 0;
  std::vector<std::uint8_t> pixels;
  headless::ScheduleAction(999, [&] {
    music = headless::MusicPlaying();
    background = *ScreenBackground;
    ComposeSpriteTile();  // a tick that draws through lent pixels leaves SpriteTile as it was
    tile = *SpriteTile;
    tile_x = SpriteX - kTileMargin;
    tile_y = SpriteY - kTileMargin;
    pixels = headless::Window(host)->pixels;
  });
  // Input is the daemon's: a key and a move change nothing.
  headless::Schedule(300, Message{host, platform::WM_KEYDOWN, 'A', 0});
  headless::Schedule(400, Message{host, platform::WM_MOUSEMOVE, 0, platform::MakePointParam(5, 5)});
  headless::ScheduleEndFromOutside(1000);
  EXPECT_EQ(RunProgram({"-root", "-window-id", std::to_string(host)}), 0);
  EXPECT_EQ(headless::Now(), 1000u);
  EXPECT_TRUE(music);
  EXPECT_FALSE(headless::MusicPlaying());
  EXPECT_EQ(headless::PasswordQuestions(), 0);
  EXPECT_FALSE(AnyOwnWindowVisible());
  EXPECT_FALSE(std::filesystem::exists(MusicFile()));
  EXPECT_EQ(headless::Window(host)->bitmap_draws, 1 + 24);
  ASSERT_EQ(background.Width(), 320);
  ASSERT_EQ(background.Height(), 200);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const bool in_tile =
          x >= tile_x && x < tile_x + tile.Width() && y >= tile_y && y < tile_y + tile.Height();
      const Rgb expected = in_tile ? tile.Pixel(x - tile_x, y - tile_y) : background.Pixel(x, y);
      const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * 320 + x) * 3];
      ASSERT_EQ((Rgb{p[2], p[1], p[0]}), expected) << "(" << x << ", " << y << ")";
    }
  }
}

TEST_F(HostedRun, RefitsTheSceneWhenTheHostIsResized) {
  const auto host = headless::CreateForeignWindow({0, 0, 320, 200}, true);
  int draws_before = 0;
  headless::ScheduleAction(500, [&] {
    draws_before = headless::Window(host)->bitmap_draws;
    headless::ResizeForeignWindow(host, 640, 400);
  });
  int width_after = 0, height_after = 0, draws_after = 0, tile_width = 0;
  headless::ScheduleAction(501, [&] {
    tile_width = SpriteTile->Width();
    width_after = ScreenBackground->Width();
    height_after = ScreenBackground->Height();
    draws_after = headless::Window(host)->bitmap_draws;
  });
  headless::ScheduleEndFromOutside(600);
  EXPECT_EQ(RunProgram({"-window-id", std::to_string(host)}), 0);
  EXPECT_EQ(width_after, 640);
  EXPECT_EQ(height_after, 400);
  EXPECT_EQ(draws_after, draws_before + 1);  // the background repainted at once
  EXPECT_EQ(headless::Window(host)->last_bitmap_width, tile_width);  // ticks go on
}

TEST_F(HostedRun, EndsWhenTheHostGoesAway) {
  SoundOnInSettings();
  const auto host = headless::CreateForeignWindow({0, 0, 320, 200}, true);
  headless::ScheduleAction(700, [host] { headless::DestroyForeignWindow(host); });
  EXPECT_EQ(RunProgram({"-window-id", std::to_string(host)}), 0);
  EXPECT_EQ(headless::Now(), 700u);
  EXPECT_FALSE(headless::MusicPlaying());
  EXPECT_FALSE(std::filesystem::exists(MusicFile()));
}

TEST_F(HostedRun, RootDrawsOnTheWholeScreenAndOtherModesAreNotHosted) {
  headless::SetScreenSize(640, 480);
  headless::ScheduleEndFromOutside(200);
  EXPECT_EQ(RunProgram({"-root"}), 0);
  EXPECT_EQ(ScreenWidth, 640);
  EXPECT_EQ(ScreenHeight, 480);
  EXPECT_FALSE(AnyOwnWindowVisible());
  EXPECT_EQ(headless::Window(platform::ScreenRootWindow())->bitmap_draws, 1 + 4);

  SetUp();
  headless::Schedule(300, Message{0, platform::WM_CLOSE, 0, 0});
  EXPECT_EQ(RunProgram({"/c", "-root"}), 0);  // the dialog, not the daemon's mode
  EXPECT_EQ(headless::Now(), 300u);
}

// Where no daemon hosts savers (Windows), its options are words like any other: each
// form runs the full-screen saver, which a key ends with 0.
TEST_F(HostedRun, DaemonOptionsRunTheSaverWhereNoDaemonHosts) {
  const std::vector<std::vector<std::string>> lines = {
      {"-root"}, {"-window-id", "5"}, {"/s", "-window-id"}, {"-window-id", "4242"}};
  for (const auto& line : lines) {
    SetUp();
    SCOPED_TRACE(line[0] + (line.size() > 1 ? " " + line[1] : ""));
    headless::SetHostsInDaemonWindows(false);
    bool shown = false;
    headless::ScheduleAction(999, [&] { shown = AnyOwnWindowVisible(); });
    headless::Schedule(1000, Message{0, platform::WM_KEYDOWN, 'A', 0});
    EXPECT_EQ(RunProgram(line), 0);
    EXPECT_TRUE(shown);
    EXPECT_EQ(headless::Now(), 1000u);
    EXPECT_EQ(headless::Window(platform::ScreenRootWindow())->bitmap_draws, 0);
  }
}

TEST_F(HostedRun, MissingHostIsReportedWithoutABox) {
  EXPECT_EQ(RunProgram({"-window-id", "4242"}), 1);
  EXPECT_TRUE(headless::Windows().empty());
}

}  // namespace
}  // namespace zendrel
