// The one stored setting, "sound" in [Zendrel_Saver] of control.ini, through the
// in-memory profile store.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/startup.h"
#include "dialogs/settings.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "ui/application.h"
#include "ui/exception.h"
#include "ui/timer.h"

namespace zendrel {
namespace {

// Reads the store directly, not through LoadSettings, so a test can compare what was written with
// what SoundOn holds.
std::optional<std::string> Stored() {
  return headless::ProfileString("control.ini", "Zendrel_Saver", "sound");
}

class Settings : public ::testing::Test {
 protected:
  // SoundOn is a global that outlives a test, so it is put back to false here along with the
  // platform and the application. The start-up test also calls this by hand between its runs.
  void SetUp() override {
    headless::Reset();
    Application::Instance().Reset();
    SoundOn = false;
  }
  void TearDown() override { Application::Instance().Reset(); }
};

TEST_F(Settings, OnlyTheExactValueOnTurnsTheSoundOn) {
  const struct {
    std::optional<std::string> stored;
    bool sound_on;
  } cases[] = {
      {std::nullopt, false}, {"on", true},   {"On", false},  {"ON", false}, {"oN", false},
      {"on ", false},        {"off", false}, {"", false},    {"yes", false}, {"1", false},
      {"true", false},       {"onn", false},
  };
  for (const auto& c : cases) {
    // Each value is loaded over both earlier states. With "off" stored and SoundOn true, the load
    // has to set false; a load that only ever turned the sound on would pass from false and fail
    // here.
    for (const bool before : {false, true}) {
      headless::ClearProfiles();
      // With nullopt the entry stays absent, which is a different case from the stored empty
      // string.
      if (c.stored) headless::SetProfileString("control.ini", "Zendrel_Saver", "sound", *c.stored);
      SoundOn = before;
      LoadSettings();
      EXPECT_EQ(SoundOn, c.sound_on) << "\"" << c.stored.value_or("(none)") << "\", " << before;
    }
  }
  // Another section or key says nothing about it.
  headless::ClearProfiles();
  // Each of these three entries differs from the real one in just one part: the section, the key,
  // then the file.
  headless::SetProfileString("control.ini", "Other", "sound", "on");
  headless::SetProfileString("control.ini", "Zendrel_Saver", "music", "on");
  headless::SetProfileString("win.ini", "Zendrel_Saver", "sound", "on");
  LoadSettings();
  EXPECT_FALSE(SoundOn);
}

TEST_F(Settings, SaveWritesOnOrOffAndTheLastSaveCounts) {
  headless::SetProfileString("control.ini", "Zendrel_Saver", "other", "kept");
  // The order covers a change each way and a repeated true, and it ends on false, so an earlier
  // "on" must be overwritten.
  for (const bool on : {true, false, true, true, false}) {
    SoundOn = on;
    SaveSettings();
    EXPECT_EQ(Stored(), on ? "on" : "off");
    EXPECT_EQ(SoundOn, on);
  }
  EXPECT_EQ(headless::ProfileString("control.ini", "Zendrel_Saver", "other"), "kept");
}

TEST_F(Settings, FailedWriteRaisesAndKeepsTheOldValue) {
  headless::SetProfileString("control.ini", "Zendrel_Saver", "sound", "off");
  headless::SetProfileWritesFail(true);
  SoundOn = true;
  try {
    SaveSettings();
    ADD_FAILURE() << "SaveSettings did not raise";
  } catch (const Exception& error) {
    EXPECT_STREQ(error.what(), "Unable to write to control.ini");
  }
  // After the failure the two disagree: SoundOn keeps the new choice while the store keeps the
  // old, so the second save needs no new assignment.
  EXPECT_TRUE(SoundOn);
  EXPECT_EQ(Stored(), "off");
  headless::SetProfileWritesFail(false);
  SaveSettings();
  EXPECT_EQ(Stored(), "on");
}

TEST_F(Settings, FailedSaveInAHandlerShowsTheErrorBox) {
  Application& application = Application::Instance();
  application.Title = "Zendrel Saver";
  headless::SetProfileWritesFail(true);
  Timer timer;
  timer.SetInterval(40);
  int ticks = 0;
  bool rest_of_handler_ran = false;
  timer.OnTimer = [&] {
    ++ticks;
    // The timer stops before the save because the exception leaves the handler at SaveSettings,
    // and nothing after that call runs.
    timer.SetEnabled(false);
    SaveSettings();
    rest_of_handler_ran = true;
  };
  timer.SetEnabled(true);
  // The box is up from the tick at 40 ms until Enter closes it.
  headless::Schedule(100, platform::Message{0, platform::WM_KEYDOWN, platform::VK_RETURN, 0});
  // One call covers both the tick at 40 ms and the box it raises, so the Enter key had to be
  // scheduled beforehand. It returns with the clock at 100 ms or later.
  application.HandleMessage();
  EXPECT_EQ(ticks, 1);
  EXPECT_FALSE(rest_of_handler_ran);
  std::vector<std::string> texts;
  for (const headless::TextDraw& draw : headless::TextDraws()) texts.push_back(draw.text);
  ASSERT_GE(texts.size(), 2u);
  // The box's text ends in a full stop that the exception's own message lacks.
  EXPECT_EQ(texts[0], "Unable to write to control.ini.");
  EXPECT_EQ(texts[1], "OK");
  std::vector<std::string> captions;
  for (const platform::WindowHandle window : headless::Windows()) {
    captions.push_back(headless::Window(window)->setup.caption);
  }
  EXPECT_EQ(captions, std::vector<std::string>{"Zendrel Saver"});
  EXPECT_GE(headless::Now(), 100u);
}

TEST_F(Settings, StartUpReadsTheSettingOnceExceptForThePasswordChange) {
  const std::filesystem::path temp =
      std::filesystem::temp_directory_path() /
      ("zendrel-settings-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::create_directories(temp);
  for (const char* mode : {"/s", "/c", "/a"}) {
    // Without a fresh start, SoundOn would still be true from the /c run and the /a check below
    // would fail.
    SetUp();
    headless::SetTempPath(temp.string() + "/");
    headless::SetProfileString("control.ini", "Zendrel_Saver", "sound", "on");
    headless::Schedule(100, platform::Message{0, platform::WM_KEYDOWN, 'A', 0});
    // The dialog of /c takes no key: its close box ends it.
    headless::Schedule(200, platform::Message{0, platform::WM_CLOSE, 0, 0});
    EXPECT_EQ(RunProgram({mode}), 0) << mode;
    // For /a the stored "on" is left unread, so SoundOn keeps the false that SetUp gave it.
    EXPECT_EQ(SoundOn, std::string(mode) != "/a") << mode;
    EXPECT_EQ(Stored(), "on") << mode;  // reading writes nothing
  }
  std::filesystem::remove_all(temp);
}

}  // namespace
}  // namespace zendrel
