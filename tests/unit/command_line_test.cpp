#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/command_line.h"

namespace zendrel {
namespace {

TEST(SplitCommandLine, SplitsAsTheComponentLibraryDoes) {
  using Arguments = std::vector<std::string>;
  const struct {
    std::string line;
    Arguments arguments;
  } cases[] = {
      {"", {}},
      {"ZendrelSaver.scr", {}},
      {"ZendrelSaver.scr /s", {"/s"}},
      {"\"C:\\Program Files\\Zendrel Saver.scr\" /p 1234", {"/p", "1234"}},
      {"saver.scr /c:1234", {"/c:1234"}},
      {"saver.scr   \"a b\"   c  ", {"a b", "c"}},
      {"saver.scr a\"b c\"d", {"ab cd"}},  // quotes inside an argument join its parts
      {"saver.scr \"open", {"open"}},      // an open quote runs to the end
      {"saver.scr \"\" /s", {"", "/s"}},
      {"saver.scr\t/p\x02x\r\n", {"/p", "x"}},        // every control character separates
      {std::string("saver.scr /s\0/c", 15), {"/s"}},  // the line ends at a NUL
      {"saver.scr \xE9t\xE9", {"\xE9t\xE9"}},         // Latin-1 letters are no blanks
  };
  for (const auto& c : cases) {
    EXPECT_EQ(win32::SplitCommandLine(c.line), c.arguments) << c.line;
  }
}

}  // namespace
}  // namespace zendrel
