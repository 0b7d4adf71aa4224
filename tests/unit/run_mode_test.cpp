#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/run_mode.h"
#include "ui/application.h"
#include "ui/exception.h"

namespace zendrel {
namespace {

TEST(ParseCommandLine, FirstArgumentChoosesTheMode) {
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

TEST(StrToInt, AcceptsDecimalAndDollarHexOnly) {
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

  for (const char* bad : {"", " ", "12a", "1234 ", "2147483648", "-2147483649", "$", "$1G",
                          "$100000000", "0x10", "-$10", "+", "1 2", "\t5"}) {
    try {
      StrToInt(bad);
      ADD_FAILURE() << "accepted '" << bad << "'";
    } catch (const EConvertError& error) {
      EXPECT_EQ(error.what(), "'" + std::string(bad) + "' is not a valid integer value");
    }
  }
}

TEST(ApplicationTexts, DefaultTitleAndFullStop) {
  EXPECT_EQ(DefaultTitle("ZendrelSaver.scr"), "Zendrelsaver");
  EXPECT_EQ(DefaultTitle("zendrel-saver"), "zendrel-saver");
  EXPECT_EQ(DefaultTitle("ZENDREL.SAVER.SCR"), "Zendrel");
  EXPECT_EQ(WithFullStop("'' is not a valid integer value"), "'' is not a valid integer value.");
  EXPECT_EQ(WithFullStop("Done."), "Done.");
  EXPECT_EQ(WithFullStop("Really?"), "Really?.");  // '?' sorts after '.'
  EXPECT_EQ(WithFullStop("Ends -"), "Ends -");
  EXPECT_EQ(WithFullStop("(a)"), "(a)");
  EXPECT_EQ(WithFullStop(""), "");
}

}  // namespace
}  // namespace zendrel
