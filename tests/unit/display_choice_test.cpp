// Which display system serves: the one --backend= names, else the first that the
// environment offers, else the last of the list; and what a run does with a name that is
// none of them, or on a display without windows of other programs.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/startup.h"
#include "fixtures.h"
#include "platform/display_driver.h"
#include "platform/headless/headless.h"

namespace zendrel {
namespace {

using platform::DisplayDriver;

bool Offered() { return true; }
bool NotOffered() { return false; }

bool DrawsInForeign(std::string&) { return true; }
bool NoForeign(std::string& reason) {
  reason = "none";
  return false;
}

// X11's draws in other programs' windows, the others' do not.
DisplayDriver Named(const char* name, bool (*available)()) {
  DisplayDriver driver{};
  driver.name = name;
  driver.available = available;
  driver.draws_in_foreign_windows = std::string_view(name) == "x11" ? DrawsInForeign : NoForeign;
  return driver;
}

TEST(ChooseDisplayDriver, TheNamedOneElseTheFirstOfferedElseTheLast) {
  const DisplayDriver wayland_offered = Named("wayland", Offered);
  const DisplayDriver wayland_missing = Named("wayland", NotOffered);
  const DisplayDriver x11_offered = Named("x11", Offered);
  const DisplayDriver x11_missing = Named("x11", NotOffered);
  const struct {
    const char* what;
    std::vector<const DisplayDriver*> drivers;
    std::optional<std::string_view> name;
    const char* chosen;  // null: none, with the reason
    std::string reason;
    bool foreign_windows = false;
  } cases[] = {
      {"named and offered", {&wayland_offered, &x11_offered}, "x11", "x11", ""},
      {"named, though not offered", {&wayland_missing, &x11_offered}, "wayland", "wayland", ""},
      {"none named: the first offered", {&wayland_offered, &x11_offered}, std::nullopt,
       "wayland", ""},
      {"none named: the next offered", {&wayland_missing, &x11_offered}, std::nullopt, "x11",
       ""},
      {"none named, none offered: the last", {&wayland_missing, &x11_missing}, std::nullopt,
       "x11", ""},
      {"a name of none of them", {&wayland_offered, &x11_offered}, "nonsense", nullptr,
       "unknown back end \"nonsense\": the back ends are wayland, x11"},
      {"an empty name", {&wayland_offered, &x11_offered}, "", nullptr,
       "unknown back end \"\": the back ends are wayland, x11"},
      {"a name that differs in case", {&x11_offered}, "X11", nullptr,
       "unknown back end \"X11\": the back ends are x11"},
      {"foreign windows wanted: the first offered that has them", {&wayland_offered, &x11_offered},
       std::nullopt, "x11", "", true},
      {"foreign windows wanted, none offered with them: the first offered",
       {&wayland_offered, &x11_missing}, std::nullopt, "wayland", "", true},
      {"foreign windows wanted, a name given: the named one", {&wayland_offered, &x11_offered},
       "wayland", "wayland", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string reason;
    const DisplayDriver* chosen =
        platform::ChooseDisplayDriver(c.drivers, c.name, reason, c.foreign_windows);
    if (c.chosen) {
      ASSERT_NE(chosen, nullptr) << reason;
      EXPECT_STREQ(chosen->name, c.chosen);
    } else {
      EXPECT_EQ(chosen, nullptr);
    }
    EXPECT_EQ(reason, c.reason);
  }
}

TEST(TakeBackendArguments, TakesEveryOneOutAndTheLastCounts) {
  const struct {
    std::vector<std::string> arguments;
    std::vector<std::string> left;
    std::optional<std::string> name;
  } cases[] = {
      {{"/s"}, {"/s"}, std::nullopt},
      {{}, {}, std::nullopt},
      {{"--backend=x11", "/s"}, {"/s"}, "x11"},
      {{"/p", "--backend=x11", "1234"}, {"/p", "1234"}, "x11"},
      {{"--backend=wayland", "/c", "--backend=x11"}, {"/c"}, "x11"},
      {{"--backend=", "/s"}, {"/s"}, ""},
      {{"--backend=a=b"}, {}, "a=b"},
      // Not of the form: words like any other.
      {{"--backend", "x11", "/s"}, {"--backend", "x11", "/s"}, std::nullopt},
      {{"--BACKEND=x11"}, {"--BACKEND=x11"}, std::nullopt},
      {{"/s", "x--backend=x11"}, {"/s", "x--backend=x11"}, std::nullopt},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    const std::optional<std::string> name = platform::TakeBackendArguments(arguments);
    const std::string trace = c.arguments.empty() ? "(none)" : c.arguments[0];
    EXPECT_EQ(arguments, c.left) << trace;
    EXPECT_EQ(name, c.name) << trace;
  }
}

// A whole start, from the command line as main gets it.
class BackendRun : public test::WholeRunTest {
 protected:
  static int Run(std::vector<std::string> words, std::string& error) {
    std::vector<char*> argv{const_cast<char*>("zendrel-saver")};
    for (std::string& word : words) argv.push_back(word.data());
    const std::vector<std::string> arguments =
        platform::CommandLineArguments(static_cast<int>(argv.size()), argv.data());
    testing::internal::CaptureStderr();
    const int exit_code = RunProgram(arguments);
    error = testing::internal::GetCapturedStderr();
    return exit_code;
  }
};

TEST_F(BackendRun, TheNamedBackEndServes) {
  headless::Schedule(1000, platform::Message{0, platform::WM_KEYDOWN, 'A', 0});
  std::string error;
  EXPECT_EQ(Run({"--backend=headless", "/s"}, error), 0);
  EXPECT_EQ(error, "");
  EXPECT_STREQ(platform::ActiveDisplayDriver().name, "headless");
  EXPECT_FALSE(headless::Windows().empty());
}

// One line, exit code 1, and nothing made, whatever the mode; the lock that a saver or
// dialog took goes with the process, as after any failed open of the display.
TEST_F(BackendRun, AnUnknownBackEndEndsTheStartWithItsReason) {
  const struct {
    std::vector<std::string> words;
    std::string line;
  } cases[] = {
      {{"--backend=nonsense", "/s"},
       "zendrel-saver: unknown back end \"nonsense\": the back ends are headless\n"},
      {{"/c", "--backend=nonsense"},
       "zendrel-saver: unknown back end \"nonsense\": the back ends are headless\n"},
      {{"--backend=headless", "--backend=nonsense", "/p", "1234"},
       "zendrel-saver: unknown back end \"nonsense\": the back ends are headless\n"},
      {{"--backend=", "/s"}, "zendrel-saver: unknown back end \"\": the back ends are headless\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words[0] + " " + c.words[1]);
    TearDown();
    SetUp();
    std::string error;
    EXPECT_EQ(Run(c.words, error), 1);
    EXPECT_EQ(error, c.line);
    EXPECT_TRUE(headless::Windows().empty());
    EXPECT_EQ(headless::Now(), 0u);
  }
}

// Where no window of another program can be drawn in, /p says why and ends, before
// anything of the preview; the other modes run as ever.
TEST_F(BackendRun, PreviewRefusedWhereTheDisplayHasNoForeignWindows) {
  const auto preview = headless::CreateForeignWindow({0, 0, 152, 112}, true);
  headless::SetNoForeignWindows("/p has no meaning here");
  // A preview that ran all the same would end here.
  headless::ScheduleAction(500, [preview] { headless::SetForeignWindowVisible(preview, false); });
  std::string error;
  EXPECT_EQ(Run({"/p", std::to_string(preview)}, error), 1);
  EXPECT_EQ(error, "zendrel-saver: /p has no meaning here\n");
  EXPECT_FALSE(headless::Window(preview)->watched);
  EXPECT_EQ(headless::Window(preview)->bitmap_draws, 0);
  EXPECT_EQ(headless::Windows().size(), 1u);
  EXPECT_FALSE(headless::InstanceLockHeld());

  headless::Schedule(1000, platform::Message{0, platform::WM_KEYDOWN, 'A', 0});
  EXPECT_EQ(Run({"/s"}, error), 0);
  EXPECT_EQ(error, "");
}

}  // namespace
}  // namespace zendrel
