// The saver's music on the scripted sequencer: what it is told to do, and when.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/startup.h"
#include "fixtures.h"
#include "platform/headless/headless.h"
#include "saver/saver_window.h"
#include "scene/assets.h"
#include "scene/random.h"
#include "ui/application.h"
#include "ui/form.h"
#include "ui/media_player.h"

namespace zendrel {
namespace {

using platform::Message;

class Music : public test::WholeRunTest {
 protected:
  static void Sound(bool on) {
    headless::SetProfileString("control.ini", "Zendrel_Saver", "sound", on ? "on" : "off");
  }
  static void KeyAt(std::uint64_t ms, std::uintptr_t key = 'A') {
    headless::Schedule(ms, Message{0, platform::WM_KEYDOWN, key, 0});
  }
  static void ClickAt(std::uint64_t ms) {
    const std::intptr_t at = platform::MakePointParam(300, 200);
    headless::Schedule(ms, Message{0, platform::WM_LBUTTONDOWN, 0, at});
    headless::Schedule(ms + 10, Message{0, platform::WM_LBUTTONUP, 0, at});
  }
  static int Count(const std::string& command) {
    const auto& commands = headless::MciCommands();
    return static_cast<int>(std::count(commands.begin(), commands.end(), command));
  }
  std::string Open() const { return "open " + MusicFile(); }
};

// With the music off the player is never opened: nothing of the audio stack is touched,
// and a sequencer that could not open the piece would not matter. The file is written.
TEST_F(Music, SoundOffWritesTheMusicButNeverOpensThePlayer) {
  Sound(false);
  headless::SetMciOpenError(platform::MCIERR_NO_AUDIO_OUTPUT);
  bool written = false;
  headless::ScheduleAction(500, [&] { written = std::filesystem::file_size(MusicFile()) == MusicDataSize; });
  KeyAt(1000);
  EXPECT_EQ(RunProgram({"/s"}), 0);
  EXPECT_TRUE(written);
  EXPECT_TRUE(headless::MciCommands().empty());
  EXPECT_TRUE(headless::TextDraws().empty());
  EXPECT_EQ(headless::Now(), 1000u);  // the key ends it: the hook is there
  EXPECT_EQ(headless::CursorCounter(), 0);
  EXPECT_GT(RandSeed, 0u);  // the sprite stepped
}

TEST_F(Music, SoundOnPlaysFromTheFirstTickAndStopsAtHideWithoutRestarting) {
  Sound(true);
  KeyAt(1000);
  EXPECT_EQ(RunProgram({"/s"}), 0);
  const std::vector<std::string>& commands = headless::MciCommands();
  ASSERT_GE(commands.size(), 6u);
  // Opened without notification; the first tick finds it stopped and plays, asking.
  EXPECT_EQ(std::vector<std::string>(commands.begin(), commands.begin() + 3),
            (std::vector<std::string>{Open(), "status mode", "play notify"}));
  // Hide: playing, so a stop that asks nothing; its aborted play restarts nothing.
  EXPECT_EQ(std::vector<std::string>(commands.end() - 3, commands.end()),
            (std::vector<std::string>{"status mode", "stop", "close"}));
  EXPECT_EQ(Count("play notify"), 1);
  EXPECT_FALSE(headless::MusicPlaying());
}

TEST_F(Music, PieceThatEndsStartsAgainFromItsBeginningAtOnce) {
  Sound(true);
  headless::SetMusicLength(500);
  // Played at 40; ends at 540 and 1040; the key at 1300.
  KeyAt(1300);
  RunProgram({"/s"});
  EXPECT_EQ(Count("play notify"), 3);
  EXPECT_EQ(Count("seek start"), 2);
  const std::vector<std::string>& commands = headless::MciCommands();
  const auto restart = std::find(commands.begin(), commands.end(), "seek start");
  ASSERT_NE(restart, commands.end());
  // The notification restarts it before any tick asks for the mode again.
  EXPECT_EQ(*(restart + 1), "play notify");
}

// A play that another one replaces reports superseded, and only a play that ends
// reports successful.
TEST_F(Music, PlayerNotifiesAsTheSequencerTellsIt) {
  Form owner;
  MediaPlayer player(owner);
  std::vector<TMPNotifyValues> told;
  player.OnNotify = [&] { told.push_back(player.NotifyValue()); };
  headless::SetMusicLength(300);
  player.FileName = "piece.mid";
  player.SetNotify(true);
  player.Open();  // asked: successful at once
  player.Play();
  player.SetNotify(true);
  player.Play();  // the first play is superseded
  Application::Instance().ProcessMessages();
  EXPECT_EQ(told, (std::vector<TMPNotifyValues>{TMPNotifyValues::nvSuccessful,
                                                TMPNotifyValues::nvSuperseded}));
  told.clear();
  platform::Sleep(300);
  Application::Instance().ProcessMessages();
  EXPECT_EQ(told, std::vector<TMPNotifyValues>{TMPNotifyValues::nvSuccessful});
  EXPECT_EQ(player.Mode(), TMPModes::mpStopped);
  // A stop asks nothing unless told to; the play it ends is aborted.
  told.clear();
  player.Play();
  player.Stop();
  Application::Instance().ProcessMessages();
  EXPECT_EQ(told, std::vector<TMPNotifyValues>{TMPNotifyValues::nvAborted});
  EXPECT_EQ(player.Error(), 0u);
}

TEST_F(Music, SecondRestartInTheSameMomentIsSupersededAndIgnored) {
  Sound(true);
  headless::SetMusicLength(500);
  // The end's notification comes 30 ms late: the tick at 560 finds the piece stopped and
  // plays it; the notification then plays it again, superseding the tick's play, whose
  // notification is ignored.
  headless::SetMciNotifyDelay(30);
  KeyAt(800);
  RunProgram({"/s"});
  std::vector<std::string> after_end = headless::MciCommands();
  std::erase(after_end, "status mode");
  EXPECT_EQ(after_end, (std::vector<std::string>{Open(), "play notify", "seek start", "play notify",
                                                  "play notify", "stop", "close"}));
  EXPECT_FALSE(headless::MusicPlaying());
}

TEST_F(Music, FailedOpenWithSoundOnShowsTheBoxOverTheStillPicture) {
  Sound(true);
  headless::SetMciOpenError(platform::MCIERR_NO_AUDIO_OUTPUT);
  KeyAt(300, platform::VK_RETURN);  // to the box, the topmost window
  ClickAt(1000);                    // then to the saver: it closes
  // Without ticks the close draws 0: the info screen follows, until its "OK". Were the
  // saver still open then, the click would close it and the info screen would wait.
  test::ScheduleClick(1020, test::kInfoOkX, test::kInfoOkY);
  EXPECT_EQ(RunProgram({"/s"}), 0);
  const std::vector<headless::TextDraw>& texts = headless::TextDraws();
  ASSERT_FALSE(texts.empty());
  // A text that ends in ")" gets no full stop.
  EXPECT_EQ(texts.front().text, "The MIDI sequencer failed (error 514)");
  EXPECT_EQ(headless::Now(), 1030u);
  // The rest of the show sequence did not run: no tick played it.
  EXPECT_EQ(Count("play notify") + Count("play"), 0);
}

TEST_F(Music, MusicFileHoldsTheMusicWhileTheSaverRunsAndGoesAfter) {
  std::ofstream(MusicFile(), std::ios::binary) << std::string(20000, 'x');
  std::vector<unsigned char> during;
  headless::ScheduleAction(500, [&] {
    std::ifstream file(MusicFile(), std::ios::binary);
    during.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  });
  KeyAt(1000);
  RunProgram({"/s"});
  EXPECT_EQ(during, std::vector<unsigned char>(MusicData, MusicData + MusicDataSize));
  EXPECT_FALSE(std::filesystem::exists(MusicFile()));
}

TEST_F(Music, MusicFileThatCannotBeWrittenShowsTheBox) {
  headless::SetTempPath((temp_ / "missing").string() + "/");
  KeyAt(300, platform::VK_RETURN);
  ClickAt(1000);
  test::ScheduleClick(1020, test::kInfoOkX, test::kInfoOkY);  // the info screen that follows
  EXPECT_EQ(RunProgram({"/s"}), 0);
  ASSERT_FALSE(headless::TextDraws().empty());
  // The box wraps a long path onto lines of its own.
  EXPECT_EQ(headless::TextDraws().front().text.rfind("cannot create", 0), 0u);
  EXPECT_TRUE(headless::MciCommands().empty());  // the player was not opened
}

}  // namespace
}  // namespace zendrel
