/*
 * Checks how the program reads its command line and what it does with it, from choosing a run mode
 * to the texts it shows. The parsing helpers are called directly with tables of accepted and
 * refused input. The help and version options are also followed through RunProgram on the headless
 * platform, whose simulated clock, windows and scheduled messages show how far a run got and what
 * ended it.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/run_mode.h"
#include "app/startup.h"
#include "app/usage.h"
#include "fixtures.h"
#include "platform/headless/headless.h"
#include "ui/application.h"
#include "ui/exception.h"

namespace zendrel {
namespace {

TEST(ParseCommandLine, FirstArgumentChoosesTheMode) {
  // After an optional slash or dash the first letter decides, in either case, and the rest is
  // ignored: "preview" counts as P and "/c:1234" as C. A missing or empty argument configures, but
  // a lone "/" runs the saver.
  const struct {
    std::vector<std::string> arguments;
    RunMode mode;
  } cases[] = {
      {{}, rmConfigure},       {{""}, rmConfigure},        {{"/c"}, rmConfigure},
      {{"/C"}, rmConfigure},   {{"-c"}, rmConfigure},      {{"/c:1234"}, rmConfigure},
      {{"c"}, rmConfigure},    {{"/s"}, rmSaver},          {{"/S"}, rmSaver},
      {{"s"}, rmSaver},        {{"-x"}, rmSaver},          {{"/"}, rmSaver},
      {{"preview"}, rmPreview}, {{"/p", "1234"}, rmPreview}, {{"-P"}, rmPreview},
      {{"/a", "1234"}, rmChangePassword}, {{"a"}, rmChangePassword}, {{"x/p"}, rmSaver},
  };
  for (const auto& c : cases) {
    const CommandLine line = ParseCommandLine(c.arguments);
    EXPECT_EQ(line.mode, c.mode) << (c.arguments.empty() ? "(none)" : c.arguments[0]);
  }
  const CommandLine preview = ParseCommandLine({"/p", "$abc"});
  EXPECT_EQ(preview.first, "/P");
  EXPECT_EQ(preview.second, "$ABC");  // upper-cased like the first
  EXPECT_EQ(UpperCase("aZ\xE9z"), "AZ\xE9Z");  // only a to z
}

// Every other word keeps the run modes' rule: "--h" and "-help" are the saver's mode.
TEST(HelpOrVersionAnswer, OnlyExactlyTheTwoLongOptionsAsk) {
  const std::optional<std::string> help = HelpOrVersionAnswer({"--help"});
  ASSERT_TRUE(help.has_value());
  // A search backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(help->rfind("Usage:\n", 0), 0u);
  EXPECT_NE(help->find("\nzendrel-saver /p <window>   the preview, drawn into the X window with that id\n"),
            std::string::npos);
  EXPECT_EQ(HelpOrVersionAnswer({"--version"}), "zendrel-saver " ZENDREL_VERSION "\n");
  EXPECT_EQ(HelpOrVersionAnswer({"--help", "/s"}), help);  // only the first argument counts
  // Near misses: another case, a single dash, a shortened or extended word, a leading space, or
  // the right option in second place.
  const std::vector<std::vector<std::string>> others = {
      {},        {""},       {"-h"},      {"-help"},       {"--HELP"},  {"--Help"},
      {"--h"},   {"--helpme"}, {"--help="}, {" --help"},   {"-v"},      {"-V"},
      {"--vers"}, {"--version=1"}, {"/?"}, {"/s", "--help"}, {"/c", "--version"}};
  for (const auto& arguments : others) {
    EXPECT_EQ(HelpOrVersionAnswer(arguments), std::nullopt)
        << (arguments.empty() ? "(none)" : arguments[0]);
  }
}

// Where the platform answers them (Linux), the program prints the answer and ends with
// 0 before anything else: no display, no window. Where it does not (Windows), they run
// the saver like any other word, which a key ends with 0.
class HelpAndVersion : public test::WholeRunTest {};

TEST_F(HelpAndVersion, PrintedAndDoneWhereThePlatformAnswers) {
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    // With the display set to fail, a run that needed it before answering could not pass the
    // checks below.
    headless::SetDisplayFailure("no display in this test");
    testing::internal::CaptureStdout();
    const int exit_code = RunProgram({option});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), HelpOrVersionAnswer({option}));
    EXPECT_EQ(exit_code, 0);
    EXPECT_TRUE(headless::Windows().empty());
    // The simulated clock has not moved, so the run did not wait for anything.
    EXPECT_EQ(headless::Now(), 0u);
  }
}

TEST_F(HelpAndVersion, RunTheSaverWhereThePlatformDoesNot) {
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    // The fixture is already set up at this point; renewing it for each option starts the clock
    // afresh, which the check for exactly 1000 below relies on.
    TearDown();
    SetUp();
    headless::SetAnswersHelpAndVersion(false);
    bool shown = false;
    // Windows are looked at from within the run, one tick before the key that ends it. The action
    // writes to shown by reference, so shown has to outlive RunProgram.
    headless::ScheduleAction(999, [&] {
      for (platform::WindowHandle window : headless::Windows()) {
        shown = shown || headless::Window(window)->visible;
      }
    });
    headless::Schedule(1000, platform::Message{0, platform::WM_KEYDOWN, 'A', 0});
    testing::internal::CaptureStdout();
    EXPECT_EQ(RunProgram({option}), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(shown);
    // Ending at exactly 1000 shows that the key closed the saver and nothing did so earlier.
    EXPECT_EQ(headless::Now(), 1000u);
  }
}

TEST(StrToInt, AcceptsDecimalAndDollarHexOnly) {
  // Leading spaces and a sign are accepted. Hex digits fill all 32 bits, so $FFFFFFFF is -1, and
  // leading zeros do not count against that width: $0000000010 is 16.
  const struct {
    const char* text;
    int value;
  } good[] = {
      {"1234", 1234},        {"  42", 42},          {"+7", 7},
      {"-2147483648", INT32_MIN}, {"2147483647", INT32_MAX}, {"$FF", 255},
      {"$ff", 255},          {"$7FFFFFFF", INT32_MAX}, {"$FFFFFFFF", -1},
      {"0", 0},              {"$0000000010", 16},
  };
  for (const auto& g : good) EXPECT_EQ(StrToInt(g.text), g.value) << g.text;

  // Refused are trailing spaces, tabs, a sign before the dollar, and numbers one past either
  // limit; $100000000 would need 33 bits.
  for (const char* bad : {"", " ", "12a", "1234 ", "2147483648", "-2147483649", "$", "$1G",
                          "$100000000", "0x10", "-$10", "+", "1 2", "\t5"}) {
    try {
      StrToInt(bad);
      // Reached only if StrToInt returned; the failure is recorded and the loop goes on to the
      // next text.
      ADD_FAILURE() << "accepted '" << bad << "'";
    } catch (const EConvertError& error) {
      EXPECT_EQ(error.what(), "'" + std::string(bad) + "' is not a valid integer value");
    }
  }
}

TEST(ApplicationTexts, DefaultTitleAndFullStop) {
  // The name is cut at its first dot and lowered after its first character, which stays as it was:
  // "zendrel-saver" gets no capital.
  EXPECT_EQ(DefaultTitle("ZendrelSaver.scr"), "Zendrelsaver");
  EXPECT_EQ(DefaultTitle("zendrel-saver"), "zendrel-saver");
  EXPECT_EQ(DefaultTitle("ZENDREL.SAVER.SCR"), "Zendrel");
  // A stop is added when the last character's code is above the 46 of '.': 'e' (101) and '?' (63)
  // get one, '-' (45) and ')' (41) do not.
  EXPECT_EQ(WithFullStop("'' is not a valid integer value"), "'' is not a valid integer value.");
  EXPECT_EQ(WithFullStop("Done."), "Done.");
  EXPECT_EQ(WithFullStop("Really?"), "Really?.");  // '?' sorts after '.'
  EXPECT_EQ(WithFullStop("Ends -"), "Ends -");
  EXPECT_EQ(WithFullStop("(a)"), "(a)");
  EXPECT_EQ(WithFullStop(""), "");
}

}  // namespace
}  // namespace zendrel
