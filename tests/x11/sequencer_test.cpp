// The sequencer as it plays, with FluidSynth loaded into this process.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>

#include "environment.h"
#include "platform/x11/fluid_output.h"

namespace zendrel {
namespace {

void Collect(int, const char* message, void* reports) {
  static_cast<std::set<std::string>*>(reports)->insert(message);
}

// FluidSynth reports from its own threads as well: what one reports while the GUI
// thread takes the last report into an error's text comes whole or not at all.
TEST(Sequencer, FluidSynthReportsFromAnotherThreadComeWhole) {
  std::string unloaded;
  ASSERT_NE(x11::OpenFluid(unloaded), nullptr) << unloaded;
  const x11::FluidLibrary& fluid = x11::Fluid();
  test::ScratchFolder scratch;
  // Fonts that are not there, of names of two lengths: reports of several lengths.
  const std::string fonts[] = {scratch.Path() + "/" + std::string(200, 'm') + ".sf2", scratch.Path() + "/s.sf2"};
  x11::FluidPtr<fluid_settings_t> settings = x11::MakeSettings();
  x11::FluidPtr<fluid_synth_t> synth(fluid.new_fluid_synth(settings.get()));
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
    const std::string detail = x11::Failure(0, "").detail;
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

}  // namespace
}  // namespace zendrel
