// The sequencer as it plays, with FluidSynth loaded into this process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>

#include "environment.h"
#include "platform/platform.h"
#include "platform/linux/fluid_output.h"
#include "scene/assets.h"

namespace zendrel {
namespace {

void Collect(int, const char* message, void* reports) {
  static_cast<std::set<std::string>*>(reports)->insert(message);
}

// FluidSynth reports from its own threads as well: what one reports while the GUI
// thread takes the last report into an error's text comes whole or not at all.
TEST(Sequencer, FluidSynthReportsFromAnotherThreadComeWhole) {
  std::string unloaded;
  ASSERT_NE(linux_os::OpenFluid(unloaded), nullptr) << unloaded;
  const linux_os::FluidLibrary& fluid = linux_os::Fluid();
  test::ScratchFolder scratch;
  // Fonts that are not there, of names of two lengths: reports of several lengths.
  const std::string fonts[] = {scratch.Path() + "/" + std::string(200, 'm') + ".sf2", scratch.Path() + "/s.sf2"};
  linux_os::FluidPtr<fluid_settings_t> settings = linux_os::MakeSettings();
  linux_os::FluidPtr<fluid_synth_t> synth(fluid.new_fluid_synth(settings.get()));
  ASSERT_NE(synth, nullptr);
  // Every report that the loads make, each as it comes, with the program's own taker set
  // aside meanwhile.
  std::set<std::string> reports;
  const fluid_log_function_t taker = fluid.fluid_set_log_function(FLUID_ERR, Collect, &reports);
  for (const std::string& font : fonts) fluid.fluid_synth_sfload(synth.get(), font.c_str(), 0);
  fluid.fluid_set_log_function(FLUID_ERR, taker, nullptr);
  ASSERT_FALSE(reports.empty());

  std::atomic<bool> done{false};
  std::thread reporter([&] {
    for (int i = 0; i < 20000; ++i) fluid.fluid_synth_sfload(synth.get(), fonts[i % 2].c_str(), 0);
    done = true;
  });
  std::set<std::string> torn;
  int whole = 0;
  while (!done) {
    const std::string detail = linux_os::Failure(0, "").detail;
    if (detail.empty()) continue;
    const bool known = detail.size() > 3 && detail.rfind(" (", 0) == 0 && detail.back() == ')' &&
                       reports.count(detail.substr(2, detail.size() - 3)) == 1;
    if (known) ++whole;
    else if (torn.size() < 5) torn.insert(detail);
  }
  reporter.join();
  EXPECT_TRUE(torn.empty()) << *torn.begin();
  EXPECT_GT(whole, 0);
}

// One device of the user's plays at a time, whichever process it is in: a play of
// another fails until a stop or a close lets go of the port, or the process that holds
// it ends (its lock goes with it).
TEST(Sequencer, OneDeviceOfTheUserPlaysAtATime) {
  test::ScratchFolder scratch;
  scratch.WriteFile("music.mid", std::string(reinterpret_cast<const char*>(MusicData), MusicDataSize));
  const std::string runtime = scratch.Folder("run", 0700);
  const test::ScopedVariable runtime_folder("XDG_RUNTIME_DIR", runtime);
  const test::ScopedVariable driver("ZENDREL_AUDIO_DRIVER", "file");
  const test::ScopedVariable output("ZENDREL_AUDIO_FILE", scratch.Path() + "/out.wav");
  const std::string piece = scratch.Path() + "/music.mid";
  platform::MciDevice first = 0, second = 0;
  ASSERT_EQ(platform::MciOpen(piece, 0, false, first), 0u);
  ASSERT_EQ(platform::MciOpen(piece, 0, false, second), 0u);
  const auto playing = [](platform::MciDevice device) {
    bool is = false;
    EXPECT_EQ(platform::MciIsPlaying(device, is), 0u);
    return is;
  };

  EXPECT_EQ(platform::MciPlay(first, 0, false), 0u);
  EXPECT_EQ(platform::MciPlay(second, 0, false), platform::MCIERR_SEQ_PORT_INUSE);
  EXPECT_EQ(platform::MciErrorText(platform::MCIERR_SEQ_PORT_INUSE), "Another saver of yours plays the music");
  EXPECT_TRUE(playing(first));
  EXPECT_FALSE(playing(second));
  // A stop lets go.
  EXPECT_EQ(platform::MciStop(first, 0, false), 0u);
  EXPECT_EQ(platform::MciPlay(second, 0, false), 0u);
  EXPECT_EQ(platform::MciPlay(first, 0, false), platform::MCIERR_SEQ_PORT_INUSE);
  // So does a close.
  EXPECT_EQ(platform::MciClose(second), 0u);
  EXPECT_EQ(platform::MciPlay(first, 0, false), 0u);
  EXPECT_EQ(platform::MciStop(first, 0, false), 0u);

  // Another process's lock on the port, held until this one lets it end (or ends).
  const std::string lock = runtime + "/Zendrel_Saver_MIDI.lock";
  int held_pipe[2], end_pipe[2];
  ASSERT_EQ(pipe(held_pipe), 0);
  ASSERT_EQ(pipe(end_pipe), 0);
  const pid_t other = fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    close(end_pipe[1]);
    const int file = open(lock.c_str(), O_RDWR);
    const char held = file >= 0 && flock(file, LOCK_EX) == 0 ? 'y' : 'n';
    (void)!write(held_pipe[1], &held, 1);
    char ignored;
    (void)!read(end_pipe[0], &ignored, 1);
    _exit(0);
  }
  close(held_pipe[1]);
  close(end_pipe[0]);
  char held = 0;
  const bool told = read(held_pipe[0], &held, 1) == 1;
  close(held_pipe[0]);
  EXPECT_TRUE(told && held == 'y');
  EXPECT_EQ(platform::MciPlay(first, 0, false), platform::MCIERR_SEQ_PORT_INUSE);
  close(end_pipe[1]);
  waitpid(other, nullptr, 0);
  EXPECT_EQ(platform::MciPlay(first, 0, false), 0u);
  EXPECT_EQ(platform::MciClose(first), 0u);
}

}  // namespace
}  // namespace zendrel
