// "ScreenSaveUsePassword" in [Control Panel\Desktop] of control.ini: read only, and a
// value that is not a whole decimal 32-bit integer counts as missing.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "environment.h"
#include "platform/platform.h"
#include "platform/linux/ini_file.h"

namespace zendrel {
namespace {

using platform::PasswordSetting;

// Checks how the password setting is read out of control.ini, and how INI text is split into
// lines. Rows of the first test go through ReadFrom, which writes the text into a scratch config
// folder, points XDG_CONFIG_HOME at it and asks the platform; Name puts the answer into words for
// a failure message. The second test sets the environment itself to reach the fallback to HOME,
// and the last one splits a string with no file involved.
const char* Name(PasswordSetting setting) {
  switch (setting) {
    case PasswordSetting::kNoKey: return "no key";
    case PasswordSetting::kUnreadable: return "unreadable";
    case PasswordSetting::kOff: return "off";
    case PasswordSetting::kOn: return "on";
  }
  return "?";
}

// The setting read from a control.ini of this text (none: no file at all).
PasswordSetting ReadFrom(const std::optional<std::string>& ini) {
  // Declared before the variable that names it, so the folder is destroyed after that variable:
  // locals go in reverse order.
  test::ScratchFolder config;
  // An empty string still writes a file, one without bytes, so "no file" and "empty file" are two
  // different cases even though both give kNoKey.
  if (ini) config.WriteFile("zendrel-saver/control.ini", *ini);
  test::ScopedVariable xdg("XDG_CONFIG_HOME", config.Path());
  return platform::ReadPasswordSetting();
}

// The value goes in verbatim, blanks included, so " 7 " reaches the reader untrimmed. The closing
// line break lets a row append a further line to the same section.
std::string Desktop(const std::string& value) {
  return "[Control Panel\\Desktop]\nScreenSaveUsePassword=" + value + "\n";
}

// A missing section gives kNoKey; a section without a usable value gives kUnreadable. Any nonzero
// number is on, negative ones too. The range ends are both tried: 2147483647 is on, while
// 2147483648, one past the 32-bit maximum, is unreadable and does not wrap round.
TEST(PasswordSetting, ReadFromControlIni) {
  const struct {
    std::optional<std::string> ini;
    PasswordSetting expected;
  } cases[] = {
      {std::nullopt, PasswordSetting::kNoKey},
      {"", PasswordSetting::kNoKey},
      {"[Zendrel_Saver]\nsound=1\n", PasswordSetting::kNoKey},
      {"ScreenSaveUsePassword=1\n", PasswordSetting::kNoKey},  // outside any section
      {"[Control Panel\\Desktop]\n", PasswordSetting::kUnreadable},
      {"[Control Panel\\Desktop]\nScreenSaveTimeOut=600\n", PasswordSetting::kUnreadable},
      {Desktop("1"), PasswordSetting::kOn},
      {Desktop(" 7 "), PasswordSetting::kOn},
      {Desktop("-1"), PasswordSetting::kOn},
      {Desktop("2147483647"), PasswordSetting::kOn},
      {Desktop("-2147483648"), PasswordSetting::kOn},
      {Desktop("0"), PasswordSetting::kOff},
      {Desktop("-0"), PasswordSetting::kOff},
      {Desktop("abc"), PasswordSetting::kUnreadable},
      {Desktop("1x"), PasswordSetting::kUnreadable},
      {Desktop("1 2"), PasswordSetting::kUnreadable},
      {Desktop(""), PasswordSetting::kUnreadable},
      {Desktop("0x1"), PasswordSetting::kUnreadable},
      {Desktop("2147483648"), PasswordSetting::kUnreadable},
      {Desktop("99999999999"), PasswordSetting::kUnreadable},
      {"[control panel\\DESKTOP]\nscreensaveusepassword=1\n", PasswordSetting::kOn},
      {"[Control Panel\\Desktop]\r\nScreenSaveUsePassword=1\r\n", PasswordSetting::kOn},
      {"[Control Panel\\Desktop]\r\nScreenSaveUsePassword=0\r\n", PasswordSetting::kOff},
      {"  [ Control Panel\\Desktop ]  \n  ScreenSaveUsePassword = 1\n", PasswordSetting::kOn},
      // The first entry counts; a key of another section does not.
      {Desktop("1") + "ScreenSaveUsePassword=0\n", PasswordSetting::kOn},
      {"[Other]\nScreenSaveUsePassword=1\n[Control Panel\\Desktop]\n",
       PasswordSetting::kUnreadable},
      {"[Control Panel\\Desktop]\n;ScreenSaveUsePassword=1\n", PasswordSetting::kUnreadable},
      {"[Control Panel\\Desktop]\nScreenSaveUsePassword=1", PasswordSetting::kOn},  // no last LF
  };
  for (const auto& c : cases) {
    const PasswordSetting read = ReadFrom(c.ini);
    EXPECT_EQ(read, c.expected) << "read " << Name(read) << " from "
                                << (c.ini ? "\"" + *c.ini + "\"" : "no file");
  }
}

// An unset and a relative XDG_CONFIG_HOME must both lead to $HOME/.config. The file there says 1,
// so kOn can come from nowhere but that fallback.
TEST(PasswordSetting, ConfigFolderFallsBackToHomeWhenNotAbsolute) {
  test::ScratchFolder home;
  home.WriteFile(".config/zendrel-saver/control.ini", Desktop("1"));
  test::ScopedVariable home_variable("HOME", home.Path());
  for (const std::optional<std::string>& xdg :
       {std::optional<std::string>(), std::optional<std::string>("relative/config")}) {
    test::ScopedVariable xdg_variable("XDG_CONFIG_HOME", xdg);
    EXPECT_EQ(platform::ReadPasswordSetting(), PasswordSetting::kOn) << xdg.value_or("unset");
  }
  // With neither variable there is no folder to look in, which counts as no key and is not an
  // error.
  test::ScopedVariable no_xdg("XDG_CONFIG_HOME", std::nullopt);
  test::ScopedVariable no_home("HOME", std::nullopt);
  EXPECT_EQ(platform::ReadPasswordSetting(), PasswordSetting::kNoKey);
}

// Each line keeps its bytes, so that a writer can change one value and nothing else.
TEST(IniLines, SplitIntoSectionsEntriesAndOtherLines) {
  using Kind = linux_os::IniLine::Kind;
  const std::string text =
      "; comment\r\n[ Zendrel_Saver ]  \nsound = 1 \n\nno equals here\n[unclosed\nkey=\n=v";
  const struct {
    Kind kind;
    const char* text;
    const char* name;
    const char* value;
  } expected[] = {
      {Kind::kOther, "; comment", "", ""},
      {Kind::kSection, "[ Zendrel_Saver ]  ", "Zendrel_Saver", ""},
      {Kind::kEntry, "sound = 1 ", "sound", "1"},
      {Kind::kOther, "", "", ""},
      {Kind::kOther, "no equals here", "", ""},
      {Kind::kOther, "[unclosed", "", ""},
      {Kind::kEntry, "key=", "key", ""},
      {Kind::kEntry, "=v", "", "v"},
  };
  const std::vector<linux_os::IniLine> lines = linux_os::SplitIniLines(text);
  // Has to stop the test on a mismatch, because the loop below uses one index for both arrays. The
  // text gives eight lines: the empty one between two line breaks counts, and so does the last,
  // which has no break.
  ASSERT_EQ(lines.size(), std::size(expected));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].kind, expected[i].kind) << i;
    // The text leaves out the line break, CR included, but keeps blanks: "sound = 1 " stays whole
    // while its value is trimmed to "1".
    EXPECT_EQ(lines[i].text, expected[i].text) << i;
    EXPECT_EQ(lines[i].name, expected[i].name) << i;
    EXPECT_EQ(lines[i].value, expected[i].value) << i;
  }
}

}  // namespace
}  // namespace zendrel
