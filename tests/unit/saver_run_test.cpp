// Whole runs of the program on the in-memory platform: input is scheduled on its fake
// clock and the program runs until it ends by itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "dialogs/info_screen.h"
#include "fixtures.h"
#include "platform/headless/headless.h"
#include "saver/saver_window.h"
#include "saver/sprite.h"
#include "scene/random.h"
#include "scene/scene.h"
#include "ui/application.h"

namespace zendrel {
namespace {

using platform::Message;

class ProgramRun : public test::WholeRunTest {
 protected:
  static void At(std::uint64_t ms, std::uint32_t message, std::uintptr_t wparam = 0,
                 std::intptr_t lparam = 0) {
    headless::Schedule(ms, Message{0, message, wparam, lparam});
  }
  static void MouseAt(std::uint64_t ms, int x, int y) {
    At(ms, platform::WM_MOUSEMOVE, 0, platform::MakePointParam(x, y));
  }
  static int Run(std::vector<std::string> arguments) { return RunProgram(arguments); }

  // The window of ours with that caption; 0 when there is none.
  static platform::WindowHandle WindowCalled(const std::string& caption) {
    for (platform::WindowHandle h : headless::Windows()) {
      if (headless::Window(h)->setup.caption == caption) return h;
    }
    return 0;
  }

  std::string TempFile() const { return MusicFile(); }

  // The texts drawn, in order.
  static std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (const auto& draw : headless::TextDraws()) texts.push_back(draw.text);
    return texts;
  }

};

TEST_F(ProgramRun, SaverEndsOnAKeyAndCleansUp) {
  std::ofstream(TempFile()) << "old";
  At(1000, platform::WM_KEYDOWN, 'A');
  EXPECT_EQ(Run({"/s"}), 0);
  EXPECT_EQ(headless::Now(), 1000u);
  EXPECT_FALSE(std::filesystem::exists(TempFile()));
  EXPECT_EQ(headless::CursorCounter(), 0);
  EXPECT_FALSE(Application::Instance().OnMessage);
  EXPECT_EQ(Form1, nullptr);
  EXPECT_EQ(ScreenBackground, nullptr);
}

TEST_F(ProgramRun, MouseMustMoveMoreThanFivePixelsFromWhereItWasAtShow) {
  const struct {
    int dx, dy;
    std::uint64_t ends_at;
  } cases[] = {{5, 0, 3000}, {0, -5, 3000}, {5, 5, 3000}, {6, 0, 500}, {0, 6, 500}, {-6, 0, 500}};
  for (const auto& c : cases) {
    SetUp();
    MouseAt(500, 300 + c.dx, 200 + c.dy);
    At(3000, platform::WM_KEYDOWN, 'A');
    EXPECT_EQ(Run({"/s"}), 0);
    EXPECT_EQ(headless::Now(), c.ends_at) << c.dx << "," << c.dy;
  }
}

// The pointer on a monitor left of and above the primary one.
TEST_F(ProgramRun, MouseSlackHoldsAtNegativePositions) {
  const struct {
    int dx, dy;
    std::uint64_t ends_at;
  } cases[] = {{5, -5, 3000}, {-5, 5, 3000}, {6, 0, 500}, {0, -6, 500}};
  for (const auto& c : cases) {
    SetUp();
    headless::SetCursorPos(-512, -300);
    MouseAt(500, -512 + c.dx, -300 + c.dy);
    At(3000, platform::WM_KEYDOWN, 'A');
    EXPECT_EQ(Run({"/s"}), 0);
    EXPECT_EQ(headless::Now(), c.ends_at) << c.dx << "," << c.dy;
  }
}

TEST_F(ProgramRun, SmallMovesAddUpAgainstTheStartPosition) {
  for (int i = 1; i <= 6; ++i) MouseAt(100 * i, 300 + i, 200);
  At(5000, platform::WM_KEYDOWN, 'A');
  Run({"/s"});
  EXPECT_EQ(headless::Now(), 600u);
}

TEST_F(ProgramRun, OnlyKeyDownsAndLeftClicksClose) {
  for (std::uint32_t message : {platform::WM_KEYUP, platform::WM_SYSKEYDOWN, platform::WM_SYSKEYUP,
                                platform::WM_RBUTTONDOWN, platform::WM_RBUTTONUP,
                                platform::WM_MBUTTONDOWN, platform::WM_MOUSEWHEEL,
                                platform::WM_LBUTTONDOWN, platform::WM_LBUTTONUP}) {
    SetUp();
    At(200, message, 0, platform::MakePointParam(300, 200));
    At(2000, platform::WM_KEYDOWN, 'A');
    Run({"/s"});
    EXPECT_EQ(headless::Now(), 2000u) << std::hex << message;
  }
  SetUp();
  At(200, platform::WM_LBUTTONDOWN, 0, platform::MakePointParam(300, 200));
  At(400, platform::WM_LBUTTONUP, 0, platform::MakePointParam(300, 200));
  At(2000, platform::WM_KEYDOWN, 'A');
  Run({"/s"});
  EXPECT_EQ(headless::Now(), 400u);  // the click, on its release
}

// Each tick's draw costs more than the tick's interval, so a tick is always due: the key
// must still end the run at the first dispatch after it has come.
TEST_F(ProgramRun, KeyIsTakenBeforeTicksThatAreAlwaysDue) {
  headless::SetDrawCost(50);
  At(1000, platform::WM_KEYDOWN, 'A');
  EXPECT_EQ(Run({"/s"}), 0);
  // The tick that was drawing when the key came ends, and nothing is drawn after it.
  EXPECT_GE(headless::Now(), 1000u);
  EXPECT_LT(headless::Now(), 1000u + 50u);
}

// Paints wait until nothing else does, and however many were asked for, one comes.
TEST_F(ProgramRun, PaintsMergeAndComeAfterInput) {
  platform::WindowHandle saver = 0;
  int draws_before = 0;
  headless::ScheduleAction(500, [&] {
    saver = WindowCalled("Form1");
    draws_before = headless::Window(saver)->bitmap_draws;
    for (int i = 0; i < 1000; ++i) platform::InvalidateWindow(saver);
  });
  MouseAt(500, 300, 200);
  At(520, platform::WM_KEYDOWN, 'A');
  Run({"/s"});
  // One full paint for the thousand, then the key ends the run before the tick at 520.
  EXPECT_EQ(headless::Window(saver)->bitmap_draws, draws_before + 1);
  EXPECT_EQ(headless::Now(), 520u);
}

TEST_F(ProgramRun, EachTickStepsTheSpriteOnceAndTheGeneratorOrderHolds) {
  At(1000, platform::WM_KEYDOWN, 'A');
  Run({"/s"});
  // Ticks at 40, 80, ... 960 (the key at 1000 comes first), then the close's draw: 4 for
  // the start, 2 a step, 1 for the info screen's chance; no respawn this early.
  std::uint32_t seed = 0;
  for (int i = 0; i < 4 + 2 * 24 + 1; ++i) seed = seed * 134775813u + 1u;
  EXPECT_EQ(RandSeed, seed);
}

// Scene bitmaps, sprite state and window pixels as they stand at a moment of the run.
struct Snapshot {
  Bitmap background, tile;
  int sprite_x = 0, sprite_y = 0, frame_index = 0;
  std::uint32_t seed = 0;
  std::vector<std::uint8_t> pixels;
  int width = 0, height = 0;

  void Take(platform::WindowHandle window) {
    background = *ScreenBackground;
    ComposeSpriteTile();  // a tick that draws through lent pixels leaves SpriteTile as it was
    tile = *SpriteTile;
    sprite_x = SpriteX;
    sprite_y = SpriteY;
    frame_index = FrameIndex;
    seed = RandSeed;
    const headless::WindowState* state = headless::Window(window);
    pixels = state->pixels;
    width = state->width;
    height = state->height;
  }
  Rgb WindowPixel(int x, int y) const {
    const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 3];
    return Rgb{p[2], p[1], p[0]};
  }
};

// The generator's seed after count draws from seed 0.
std::uint32_t SeedAfter(int count) {
  std::uint32_t seed = 0;
  for (int i = 0; i < count; ++i) seed = seed * 134775813u + 1u;
  return seed;
}

TEST_F(ProgramRun, WindowShowsTheBackgroundAndTheTile) {
  headless::SetScreenSize(640, 480);
  platform::WindowHandle saver = 0;
  Snapshot seen;
  // After the tick at 960, before the key at 1000 closes the window.
  headless::ScheduleAction(999, [&] {
    saver = WindowCalled("Form1");
    seen.Take(saver);
  });
  At(1000, platform::WM_KEYDOWN, 'A');
  Run({"/s"});
  const headless::WindowState* state = headless::Window(saver);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->setup.caption, "Form1");
  EXPECT_EQ(state->setup.style, platform::WindowStyle::kFullScreen);
  EXPECT_EQ(state->bitmap_draws, 1 + 24);  // one paint, one tile a tick
  // The screen takes 32-bit pixels, so the ticks on screen composed straight into them.
  EXPECT_GT(state->lent_shows, 0);
  EXPECT_EQ(state->lent_fourth_faults, 0);
  ASSERT_EQ(seen.width, 640);
  ASSERT_EQ(seen.height, 480);
  // Each tile covers the frame of the tick before, so only the last one shows.
  const int left = seen.sprite_x - 25, top = seen.sprite_y - 25;
  ASSERT_GT(left + seen.tile.Width(), 0);
  ASSERT_LT(left, 640);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const bool in_tile = x >= left && x < left + seen.tile.Width() && y >= top &&
                           y < top + seen.tile.Height();
      const Rgb expected =
          in_tile ? seen.tile.Pixel(x - left, y - top) : seen.background.Pixel(x, y);
      ASSERT_EQ(seen.WindowPixel(x, y), expected) << "(" << x << ", " << y << ")";
    }
  }
}

// A 2 x 2 box average that rounds up, written out plainly.
Bitmap Halved(const Bitmap& b) {
  Bitmap out(b.Width() / 2, b.Height() / 2);
  for (int y = 0; y < out.Height(); ++y) {
    const std::uint8_t* top = b.ScanLine(2 * y);
    const std::uint8_t* bottom = b.ScanLine(2 * y + 1);
    for (int i = 0; i < 3 * out.Width(); ++i) {
      const int x = i / 3, c = i % 3;
      out.ScanLine(y)[i] = static_cast<std::uint8_t>(
          (top[6 * x + c] + top[6 * x + 3 + c] + bottom[6 * x + c] + bottom[6 * x + 3 + c] + 3) / 4);
    }
  }
  return out;
}

TEST_F(ProgramRun, PreviewPassStepsTwiceAndShowsTheTileOverTheSceneHalvedTwice) {
  const auto preview = headless::CreateForeignWindow({0, 0, 152, 112}, true);
  Snapshot seen;
  // Passes at 0, 70 and 140; the look at 210 finds the window hidden.
  headless::ScheduleAction(141, [&] {
    // The reference: the whole scene at the preview's four times, which the preview
    // never holds, and the tile composed from it.
    FitSceneToScreen();
    SetSceneCutter(nullptr);
    seen.Take(preview);
    headless::SetForeignWindowVisible(preview, false);
  });
  EXPECT_EQ(Run({"/p", std::to_string(preview)}), 0);
  EXPECT_EQ(headless::Window(preview)->bitmap_draws, 3);

  // From a fresh generator: SpriteX -141, SpriteY 452 div 4, SpeedX 15, DriftY 3,
  // FrameStep -1, after the start's four draws; then two draws a step, two steps a pass.
  EXPECT_EQ(seen.seed, SeedAfter(4 + 3 * 2 * 2));
  EXPECT_EQ(seen.frame_index, 6);
  EXPECT_GE(seen.sprite_x, -141 + 6 * 14);
  EXPECT_LE(seen.sprite_x, -141 + 6 * 16);
  EXPECT_GE(seen.sprite_y, 113);
  EXPECT_LE(seen.sprite_y, 113 + 6 * 6);

  // The last pass: the scene at 612 x 452 with the tile pasted whole, quartered.
  Bitmap large = seen.background;
  ASSERT_EQ(large.Width(), 612);
  ASSERT_EQ(large.Height(), 452);
  for (int t = 0; t < seen.tile.Height(); ++t) {
    for (int i = 0; i < seen.tile.Width(); ++i) {
      const int x = seen.sprite_x - 25 + i, y = seen.sprite_y - 25 + t;
      if (x < 0 || y < 0 || x >= large.Width() || y >= large.Height()) continue;
      std::copy_n(seen.tile.ScanLine(t) + 3 * i, 3, large.ScanLine(y) + 3 * x);
    }
  }
  const Bitmap expected = Halved(Halved(large));
  ASSERT_EQ(expected.Width(), 153);
  for (int y = 0; y < 112; ++y) {
    for (int x = 0; x < 152; ++x) {
      ASSERT_EQ(seen.WindowPixel(x, y), expected.Pixel(x, y)) << "(" << x << ", " << y << ")";
    }
  }
}

class PasswordRun : public ProgramRun {};

TEST_F(PasswordRun, RequiredPasswordIsAskedUntilAccepted) {
  headless::SetPasswordSetting(platform::PasswordSetting::kOn);
  headless::SetPasswordAnswers({false, true});
  At(500, platform::WM_KEYDOWN, 'A');
  At(800, platform::WM_KEYDOWN, 'A');
  At(9000, platform::WM_KEYDOWN, 'A');
  EXPECT_EQ(Run({"/s"}), 0);
  EXPECT_EQ(headless::PasswordQuestions(), 2);
  EXPECT_EQ(headless::Now(), 800u);
  EXPECT_EQ(headless::CursorCounter(), 0);
}

TEST_F(PasswordRun, ClosesWithoutAskingWhenNotRequiredOrUnreadable) {
  for (auto setting : {platform::PasswordSetting::kNoKey, platform::PasswordSetting::kOff,
                       platform::PasswordSetting::kUnreadable}) {
    SetUp();
    headless::SetPasswordSetting(setting);
    At(500, platform::WM_KEYDOWN, 'A');
    Run({"/s"});
    EXPECT_EQ(headless::Now(), 500u);
    EXPECT_EQ(headless::PasswordQuestions(), 0);
    EXPECT_EQ(headless::CursorCounter(), 0);
  }
}

// Where the input cannot be held, a locking saver shows nothing and ends with 1 at once;
// a saver without the password asks for no hold and runs.
TEST_F(PasswordRun, LockThatCannotHoldTheInputShowsNothingAndEndsWithOne) {
  for (auto setting : {platform::PasswordSetting::kOn, platform::PasswordSetting::kOff,
                       platform::PasswordSetting::kNoKey}) {
    SetUp();
    headless::SetPasswordSetting(setting);
    headless::SetLockInputRefusal("another program holds the keyboard");
    At(500, platform::WM_KEYDOWN, 'A');
    const bool locking = setting == platform::PasswordSetting::kOn;
    EXPECT_EQ(Run({"/s"}), locking ? 1 : 0);
    EXPECT_EQ(headless::Now(), locking ? 0u : 500u);
    EXPECT_EQ(WindowCalled("Form1") != 0, !locking);
    EXPECT_FALSE(std::filesystem::exists(TempFile()));
  }
}

TEST_F(PasswordRun, TestRunClosesWithoutAskingAndIsCleared) {
  headless::SetPasswordSetting(platform::PasswordSetting::kOn);
  TestRun = true;
  At(500, platform::WM_KEYDOWN, 'A');
  Run({"/s"});
  EXPECT_EQ(headless::Now(), 500u);
  EXPECT_EQ(headless::PasswordQuestions(), 0);
  EXPECT_FALSE(TestRun);
}

// Another program's close request (WM_DELETE_WINDOW, WM_CLOSE) is input like a key: a
// lock asks for the password and stays until it is given; a Test run or a saver without
// the password closes at once.
TEST_F(PasswordRun, CloseRequestAsksAsAKeyDoes) {
  const struct {
    const char* name;
    platform::PasswordSetting setting;
    bool test_run;
    std::uint64_t ends_at;
    int questions;
  } cases[] = {
      {"locked", platform::PasswordSetting::kOn, false, 800, 2},
      {"no password", platform::PasswordSetting::kOff, false, 500, 0},
      {"Test run", platform::PasswordSetting::kOn, true, 500, 0},
  };
  for (const auto& c : cases) {
    SetUp();
    SCOPED_TRACE(c.name);
    headless::SetPasswordSetting(c.setting);
    headless::SetPasswordAnswers({false, true});
    TestRun = c.test_run;
    At(500, platform::WM_CLOSE);
    At(800, platform::WM_CLOSE);
    At(9000, platform::WM_KEYDOWN, 'A');
    EXPECT_EQ(Run({"/s"}), 0);
    EXPECT_EQ(headless::Now(), c.ends_at);
    EXPECT_EQ(headless::PasswordQuestions(), c.questions);
    EXPECT_EQ(headless::CursorCounter(), 0);
  }
}

// A lock is never refused by a configuration dialog: beside one (the instance lock held,
// the screen's free) a locking saver runs and holds the screen while it shows; beside a
// saver (both held), or without the password, it ends at once with 0 as a second
// instance does.
TEST_F(PasswordRun, LockingSaverBesideADialogLocks) {
  using platform::InstanceLock;
  const struct {
    const char* name;
    platform::PasswordSetting setting;
    InstanceLock screen;
    bool runs;
  } cases[] = {
      {"beside a dialog", platform::PasswordSetting::kOn, InstanceLock::kAcquired, true},
      {"no password", platform::PasswordSetting::kOff, InstanceLock::kAcquired, false},
      {"beside a saver", platform::PasswordSetting::kOn, InstanceLock::kAlreadyRunning, false},
  };
  for (const auto& c : cases) {
    SetUp();
    SCOPED_TRACE(c.name);
    headless::SetPasswordSetting(c.setting);
    headless::SetPasswordAnswers({true});
    headless::SetInstanceLock("Zendrel_Saver", InstanceLock::kAlreadyRunning);
    headless::SetInstanceLock("Zendrel_Saver_Screen", c.screen);
    bool screen_held = false;
    headless::ScheduleAction(400, [&] {
      screen_held = headless::InstanceLockHeld("Zendrel_Saver_Screen");
    });
    At(500, platform::WM_KEYDOWN, 'A');
    EXPECT_EQ(Run({"/s"}), 0);
    EXPECT_EQ(headless::Now(), c.runs ? 500u : 0u);
    EXPECT_EQ(headless::PasswordQuestions(), c.runs ? 1 : 0);
    EXPECT_EQ(screen_held, c.runs);
    EXPECT_FALSE(headless::InstanceLockHeld());
  }
}

// Every saver of its own holds the screen while it shows, and lets it go with the instance.
TEST_F(ProgramRun, SaverHoldsTheScreenWhileItShows) {
  bool held = false;
  headless::ScheduleAction(400, [&] {
    held = headless::InstanceLockHeld("Zendrel_Saver") &&
           headless::InstanceLockHeld("Zendrel_Saver_Screen");
  });
  At(500, platform::WM_KEYDOWN, 'A');
  EXPECT_EQ(Run({"/s"}), 0);
  EXPECT_TRUE(held);
  EXPECT_FALSE(headless::InstanceLockHeld());
}

TEST_F(ProgramRun, SecondInstanceEndsAtOnceAndPreviewIsNotHeldBack) {
  headless::SetInstanceLock(platform::InstanceLock::kAlreadyRunning);
  EXPECT_EQ(Run({"/s"}), 0);
  EXPECT_EQ(Run({"/c"}), 0);
  EXPECT_TRUE(headless::Windows().empty());
  const auto preview = headless::CreateForeignWindow({0, 0, 152, 112}, true);
  headless::ScheduleAction(100, [preview] { headless::SetForeignWindowVisible(preview, false); });
  EXPECT_EQ(Run({"/p", std::to_string(preview)}), 0);
  EXPECT_GT(headless::Window(preview)->bitmap_draws, 0);
}

// Once the saver has closed, the info screen that can follow holds neither the lock nor
// the music file, so that a locker's next run starts at once and writes its own. The
// saver of a Test leaves the dialog's lock and file alone.
TEST_F(ProgramRun, InfoScreenHoldsNeitherTheLockNorTheMusicFile) {
  const struct {
    std::vector<std::string> arguments;
    std::uint64_t test_click;  // the dialog's Test, 0 for none
    std::uint64_t key;         // its close draws 0: the info screen follows
    bool let_go;
  } cases[] = {
      {{"/s"}, 0, 1160, true},
      {{"/c"}, 300, 1000, false},
  };
  for (const auto& c : cases) {
    SetUp();
    SCOPED_TRACE(c.arguments[0]);
    if (c.test_click != 0) test::ScheduleClick(c.test_click, 72, 210);
    At(c.key, platform::WM_KEYDOWN, 'A');
    bool info_shown = false, held = false, music_file = false, held_before = false;
    headless::ScheduleAction(c.key - 1, [&] { held_before = headless::InstanceLockHeld(); });
    headless::ScheduleAction(c.key + 50, [&] {
      info_shown = infoscreen != nullptr && infoscreen->Visible();
      held = headless::InstanceLockHeld();
      music_file = std::filesystem::exists(TempFile());
    });
    test::ScheduleClick(c.key + 100, test::kInfoOkX, test::kInfoOkY);
    At(c.key + 200, platform::WM_CLOSE);
    EXPECT_EQ(Run(c.arguments), 0);
    EXPECT_TRUE(held_before);
    EXPECT_TRUE(info_shown);
    EXPECT_EQ(held, !c.let_go);
    EXPECT_EQ(music_file, !c.let_go);
  }
}

// Where the platform takes it, a saver that is the program hands its info screen to a
// process of its own with the generator where it stands, and ends at its close: that
// process draws exactly the backdrop that the saver would have drawn, and leaves the
// generator as the saver would. A Test's info screen still shows over the dialog.
TEST_F(ProgramRun, InfoScreenApartDrawsWhatTheSaverWouldHave) {
  constexpr std::uint64_t kKey = 1160;  // the close draws 0: the info screen follows
  const auto shown_backdrop = [](Bitmap& backdrop, std::uint32_t& seed_after) {
    ASSERT_TRUE(infoscreen != nullptr && infoscreen->Backdrop() != nullptr);
    backdrop = *infoscreen->Backdrop();
    seed_after = RandSeed;
  };
  Bitmap here;
  std::uint32_t seed_after_here = 0;
  At(kKey, platform::WM_KEYDOWN, 'A');
  headless::ScheduleAction(kKey + 50, [&] { shown_backdrop(here, seed_after_here); });
  test::ScheduleClick(kKey + 100, test::kInfoOkX, test::kInfoOkY);
  EXPECT_EQ(Run({"/s"}), 0);

  SetUp();
  headless::SetShowsInfoScreenApart(true);
  At(kKey, platform::WM_KEYDOWN, 'A');
  EXPECT_EQ(Run({"/s"}), 0);
  EXPECT_EQ(headless::Now(), kKey);
  ASSERT_EQ(headless::InfoScreenApartSeeds().size(), 1u);
  const std::uint32_t handed_over = headless::InfoScreenApartSeeds()[0];

  SetUp();
  headless::SetInfoScreenApartRequest(handed_over);
  Bitmap apart;
  std::uint32_t seed_after_apart = 0;
  int said_shown = 0;
  headless::ScheduleAction(50, [&] {
    shown_backdrop(apart, seed_after_apart);
    said_shown = headless::InfoScreenShownApart();
  });
  test::ScheduleClick(100, test::kInfoOkX, test::kInfoOkY);
  EXPECT_EQ(Run({"/s"}), 0);
  EXPECT_EQ(headless::Now(), 110u);  // the OK's release ends it
  EXPECT_EQ(said_shown, 1);
  EXPECT_EQ(seed_after_apart, seed_after_here);
  ASSERT_EQ(apart.Width(), here.Width());
  ASSERT_EQ(apart.Height(), here.Height());
  for (int y = 0; y < here.Height(); ++y) {
    for (int x = 0; x < here.Width(); ++x) {
      ASSERT_EQ(apart.Pixel(x, y), here.Pixel(x, y)) << "(" << x << ", " << y << ")";
    }
  }

  SetUp();
  headless::SetShowsInfoScreenApart(true);
  test::ScheduleClick(300, 72, 210);  // Test
  At(1000, platform::WM_KEYDOWN, 'A');
  bool shown_over_the_dialog = false;
  headless::ScheduleAction(1050, [&] {
    shown_over_the_dialog = infoscreen != nullptr && infoscreen->Visible();
  });
  test::ScheduleClick(1100, test::kInfoOkX, test::kInfoOkY);
  At(1200, platform::WM_CLOSE);
  EXPECT_EQ(Run({"/c"}), 0);
  EXPECT_TRUE(shown_over_the_dialog);
  EXPECT_TRUE(headless::InfoScreenApartSeeds().empty());
}

TEST_F(ProgramRun, UnusableLockStillRuns) {
  headless::SetInstanceLock(platform::InstanceLock::kUnavailable);
  At(100, platform::WM_KEYDOWN, 'A');
  EXPECT_EQ(Run({"/s"}), 0);
  EXPECT_EQ(headless::Now(), 100u);
}

TEST_F(ProgramRun, LowColourDepthIsRefusedWithAMessage) {
  headless::SetExecutableName("ZendrelSaver.scr");
  for (const char* mode : {"/s", "/c", "/p"}) {
    SetUp();
    headless::SetExecutableName("ZendrelSaver.scr");
    headless::SetColorDepth(8);
    At(100, platform::WM_KEYDOWN, platform::VK_RETURN);
    EXPECT_EQ(Run({mode, "1"}), 0) << mode;
    const std::vector<std::string> texts = Texts();
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0], "Your screen is set at 256 colours (or less).");
    EXPECT_EQ(texts[1], "This saver only works at hi- or true-color.");
    EXPECT_EQ(texts[2], "OK");
    EXPECT_EQ(ScreenBackground, nullptr);
  }
}

TEST_F(ProgramRun, FifteenBitsAndMoreRun) {
  for (int depth : {15, 16, 24, 32}) {
    SetUp();
    headless::SetColorDepth(depth);
    At(100, platform::WM_KEYDOWN, 'A');
    EXPECT_EQ(Run({"/s"}), 0);
    EXPECT_TRUE(Texts().empty()) << depth;
  }
}

TEST_F(ProgramRun, NoDisplayEndsWithExitCodeOne) {
  headless::SetDisplayFailure("no display: DISPLAY is not set");
  for (const char* mode : {"/s", "/c", "/p"}) EXPECT_EQ(Run({mode, "1"}), 1) << mode;
  EXPECT_EQ(Run({"/a", "1"}), 0);  // needs no display
}

TEST_F(ProgramRun, ConfigureOnlyRunStillDeletesTheMusicFile) {
  std::ofstream(TempFile()) << "old";
  At(100, platform::WM_CLOSE);  // the dialog's close box
  EXPECT_EQ(Run({}), 0);
  EXPECT_FALSE(std::filesystem::exists(TempFile()));
  At(200, platform::WM_CLOSE);
  EXPECT_EQ(Run({"/c"}), 0);  // and without a file there is nothing to report
}

// An abrupt end of a run (the display lost, or an end from outside held up) still takes
// the music file with it; the modes without the exit sequence, and a second instance,
// leave it alone.
TEST_F(ProgramRun, AbruptEndDeletesTheMusicFileOnlyWhereTheExitSequenceWould) {
  const struct {
    std::vector<std::string> arguments;
    platform::InstanceLock lock;
    bool deletes;
  } cases[] = {
      {{"/s"}, platform::InstanceLock::kAcquired, true},
      {{"/c"}, platform::InstanceLock::kAcquired, true},
      {{"/s"}, platform::InstanceLock::kAlreadyRunning, false},
      {{"/p", "1"}, platform::InstanceLock::kAcquired, false},
  };
  for (const auto& c : cases) {
    SetUp();
    SCOPED_TRACE(c.arguments[0]);
    headless::SetInstanceLock(c.lock);
    At(100, platform::WM_KEYDOWN, 'A');
    At(100, platform::WM_CLOSE);
    Run(c.arguments);
    void (*action)() = headless::AbruptEndAction();
    ASSERT_EQ(action != nullptr, c.deletes);
    if (!action) continue;
    std::ofstream(TempFile()) << "left by the run";
    action();
    EXPECT_FALSE(std::filesystem::exists(TempFile()));
  }
}

TEST_F(ProgramRun, PasswordChangeCallsTheServiceOnlyWhereThereIsOne) {
  EXPECT_EQ(Run({"/a", "1234"}), 0);
  EXPECT_EQ(Run({"/a"}), 0);  // without a service a bad handle goes unnoticed
  headless::SetPasswordChangeService(true);
  EXPECT_EQ(Run({"/a", "1234"}), 0);
  EXPECT_EQ(headless::PasswordChanges(), (std::vector<std::intptr_t>{1234}));
  At(100, platform::WM_KEYDOWN, platform::VK_RETURN);
  EXPECT_EQ(Run({"/a"}), 1);
  ASSERT_FALSE(Texts().empty());
  EXPECT_EQ(Texts().front(), "'' is not a valid integer value.");
  for (platform::WindowHandle window : headless::Windows()) {
    EXPECT_EQ(headless::Window(window)->setup.caption, "Application Error");
  }
}

TEST_F(ProgramRun, PreviewNeedsAWindowHandle) {
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"/p"}, "'' is not a valid integer value."},
      {{"/p", "abc"}, "'ABC' is not a valid integer value."},
      {{"/p", "4242"}, "There is no window 4242 to draw the preview into."},
  };
  for (const auto& c : cases) {
    SetUp();
    At(100, platform::WM_KEYDOWN, platform::VK_ESCAPE);
    EXPECT_EQ(Run(c.arguments), 1);
    ASSERT_FALSE(Texts().empty());
    EXPECT_EQ(Texts().front(), c.message);
  }
}

// What each mode goes through: the lock, the colour-depth test, the title, the forms
// and the exit sequence.
TEST_F(ProgramRun, EachModeTakesItsStepsOfStartUp) {
  const struct {
    const char* mode;
    bool locks, tests_depth, sets_title, full_screen_form, exit_sequence;
  } modes[] = {
      {"/a", false, false, false, false, false},
      {"/p", false, true, false, false, false},
      {"/c", true, true, true, false, true},
      {"/s", true, true, true, true, true},
  };
  // The preview gets a window of its own that hides after 200 ms.
  const auto arguments = [](const std::string& mode) {
    if (mode != "/p") return std::vector<std::string>{mode, "1"};
    const auto preview = headless::CreateForeignWindow({0, 0, 40, 30}, true);
    headless::ScheduleAction(200, [preview] { headless::SetForeignWindowVisible(preview, false); });
    return std::vector<std::string>{mode, std::to_string(preview)};
  };
  for (const auto& m : modes) {
    SetUp();
    headless::SetPasswordChangeService(true);
    headless::SetInstanceLock(platform::InstanceLock::kAlreadyRunning);
    At(300, platform::WM_KEYDOWN, 'A');
    Run(arguments(m.mode));
    EXPECT_EQ(headless::PasswordChanges().empty(), std::string(m.mode) != "/a") << m.mode;
    // A held lock ends the run before anything shows.
    EXPECT_EQ(Application::Instance().Title.empty(), m.locks || std::string(m.mode) == "/a")
        << m.mode;

    SetUp();
    headless::SetColorDepth(8);
    At(100, platform::WM_KEYDOWN, platform::VK_RETURN);
    Run(arguments(m.mode));
    EXPECT_EQ(!Texts().empty(), m.tests_depth) << m.mode;

    SetUp();
    std::ofstream(TempFile()) << "old";
    At(300, platform::WM_KEYDOWN, 'A');
    At(400, platform::WM_CLOSE);  // the dialog takes no key; its close box ends it
    Run(arguments(m.mode));
    EXPECT_EQ(Application::Instance().Title == "Zendrel Saver", m.sets_title) << m.mode;
    bool full_screen = false;
    for (platform::WindowHandle window : headless::Windows()) {
      full_screen |= headless::Window(window)->setup.style == platform::WindowStyle::kFullScreen;
    }
    EXPECT_EQ(full_screen, m.full_screen_form) << m.mode;
    EXPECT_EQ(!std::filesystem::exists(TempFile()), m.exit_sequence) << m.mode;
  }
}

TEST_F(ProgramRun, PreviewWaitsForItsWindowThenDrawsUntilItIsHidden) {
  const auto preview = headless::CreateForeignWindow({10, 20, 162, 132}, false);
  headless::ScheduleAction(300, [preview] { headless::SetForeignWindowVisible(preview, true); });
  headless::ScheduleAction(1000, [preview] { headless::SetForeignWindowVisible(preview, false); });
  EXPECT_EQ(Run({"/p", std::to_string(preview)}), 0);
  // Set up at 300; a pass every 70 ms until the test after 1000 finds it hidden.
  EXPECT_EQ(headless::Window(preview)->bitmap_draws, 10);
  EXPECT_EQ(ScreenWidth, 4 * 153);
  EXPECT_EQ(ScreenHeight, 4 * 113);
  EXPECT_EQ(MaskLeft, 323);
  EXPECT_GE(headless::Now(), 1000u);
  EXPECT_LT(headless::Now(), 1080u);
}

// The scene is four times the preview unless that outgrows the screen; the image drawn
// is the preview's size whatever the factor.
TEST_F(ProgramRun, PreviewSupersamplesLessWhereFourTimesWouldOutgrowTheScreen) {
  const struct {
    platform::ScreenSize screen;
    platform::Box window;
    int factor;
  } cases[] = {
      {{1024, 768}, {10, 20, 162, 132}, 4},  // 153 x 113
      {{1024, 768}, {0, 0, 255, 191}, 4},    // 256 x 192: four times is the screen
      {{1024, 768}, {0, 0, 256, 191}, 2},    // one column more
      {{1024, 768}, {0, 0, 255, 192}, 2},    // one row more
      {{1024, 768}, {0, 0, 400, 300}, 2},
      {{1024, 768}, {0, 0, 100, 500}, 1},    // half of it is still too high
      {{1024, 768}, {0, 0, 600, 300}, 1},
      {{1024, 768}, {0, 0, 1200, 900}, 1},   // larger than the screen
      {{640, 480}, {0, 0, 200, 150}, 2},
  };
  for (const auto& c : cases) {
    SetUp();
    headless::SetScreenSize(c.screen.width, c.screen.height);
    const auto preview = headless::CreateForeignWindow(c.window, true);
    headless::ScheduleAction(100, [preview] { headless::SetForeignWindowVisible(preview, false); });
    EXPECT_EQ(Run({"/p", std::to_string(preview)}), 0);
    const int width = c.window.right - c.window.left + 1;
    const int height = c.window.bottom - c.window.top + 1;
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    EXPECT_EQ(ScreenWidth, c.factor * width);
    EXPECT_EQ(ScreenHeight, c.factor * height);
    const headless::WindowState& drawn = *headless::Window(preview);
    EXPECT_EQ(drawn.bitmap_draws, 2);
    EXPECT_EQ(drawn.last_bitmap_width, width);
    EXPECT_EQ(drawn.last_bitmap_height, height);
  }
}

TEST_F(ProgramRun, PreviewOfAWindowThatGoesAwayUnshownEndsQuietly) {
  const auto preview = headless::CreateForeignWindow({0, 0, 100, 100}, false);
  headless::ScheduleAction(50, [preview] { headless::DestroyForeignWindow(preview); });
  EXPECT_EQ(Run({"/p", std::to_string(preview)}), 0);
  EXPECT_TRUE(Texts().empty());
}

// The close's draw decides: 0 shows the info screen once the saver window has hidden,
// and the program ends only when it has closed; anything else ends the program at once.
TEST_F(ProgramRun, InfoScreenFollowsTheSaverWhenTheCloseDrawsZero) {
  const struct {
    std::uint64_t key;
    int draw;  // of Random(3) at the close, from the generator's fixed sequence
  } cases[] = {{1160, 0}, {1000, 2}};
  for (const auto& c : cases) {
    SetUp();
    SCOPED_TRACE(c.key);
    int drawn = -1;
    headless::ScheduleAction(c.key - 1, [&] {
      const std::uint32_t seed = RandSeed;
      drawn = Random(3);
      RandSeed = seed;
    });
    bool saver_hidden = false, info_shown = false;
    headless::ScheduleAction(c.key + 500, [&] {
      saver_hidden = !headless::Window(WindowCalled("Form1"))->visible;
      info_shown = headless::Window(WindowCalled("Zendrel Saver"))->visible;
    });
    At(c.key, platform::WM_KEYDOWN, 'A');
    test::ScheduleClick(c.key + 1000, test::kInfoOkX, test::kInfoOkY);
    EXPECT_EQ(Run({"/s"}), 0);
    EXPECT_EQ(drawn, c.draw);
    const headless::WindowState* info = headless::Window(WindowCalled("Zendrel Saver"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->setup.style, platform::WindowStyle::kDialog);
    EXPECT_FALSE(info->visible);
    if (c.draw == 0) {
      EXPECT_TRUE(saver_hidden);
      EXPECT_TRUE(info_shown);
      EXPECT_EQ(headless::Now(), c.key + 1010);  // the release of "OK"
      EXPECT_GT(info->bitmap_draws, 0);
    } else {
      EXPECT_EQ(headless::Now(), c.key);
      EXPECT_EQ(info->bitmap_draws, 0);
    }
    EXPECT_EQ(headless::CursorCounter(), 0);
    EXPECT_EQ(infoscreen, nullptr);
    EXPECT_FALSE(std::filesystem::exists(TempFile()));
  }
}

// The info screen is modal: the saver window under it is disabled while it shows, its
// close box does nothing, and it is enabled again once the info screen has closed.
TEST_F(ProgramRun, WindowUnderTheInfoScreenIsDisabledAndIgnoresItsCloseBox) {
  const std::uint64_t key = 1160;  // the close draws 0: the info screen shows
  bool saver_enabled = true, info_enabled = false;
  headless::ScheduleAction(key + 500, [&] {
    saver_enabled = headless::Window(WindowCalled("Form1"))->enabled;
    info_enabled = headless::Window(WindowCalled("Zendrel Saver"))->enabled;
    platform::PostMessage(Message{WindowCalled("Form1"), platform::WM_CLOSE, 0, 0});
  });
  At(key, platform::WM_KEYDOWN, 'A');
  test::ScheduleClick(key + 1000, test::kInfoOkX, test::kInfoOkY);
  EXPECT_EQ(Run({"/s"}), 0);
  EXPECT_EQ(headless::Now(), key + 1010);  // the release of "OK", not the close
  EXPECT_FALSE(saver_enabled);
  EXPECT_TRUE(info_enabled);
  EXPECT_TRUE(headless::Window(WindowCalled("Form1"))->enabled);
}

}  // namespace
}  // namespace zendrel
