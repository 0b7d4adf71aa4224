/*
 * Recognises a request for help or the version and returns the text for RunProgram to print,
 * before the run mode is parsed, where "--help" would match no switch letter and start the saver.
 */
#include "app/usage.h"

namespace zendrel {

namespace {

// The list is the README's, line for line.
constexpr const char* kUsage = R"(Usage:
zendrel-saver /s            the full-screen saver
zendrel-saver /p <window>   the preview, drawn into the X window with that id
zendrel-saver /c            the configuration (also with no argument)
zendrel-saver /a            says that the saver asks for your login password, which
                            `passwd` changes; ends with 0, with or without a handle
zendrel-saver -root         an XScreenSaver display mode (also -window-id ID, or with
                            $XSCREENSAVER_WINDOW set)
zendrel-saver --help        prints this list; --version prints the version
zendrel-saver --backend=x11 /s   --backend=x11 or --backend=wayland before the switch
                            chooses the display system; without it Wayland is used
                            where the compositor offers the layer shell, else X11

Only the start of the first argument counts and case does not matter: /S, -s and s
mean the same, /c:1234 is /c, and anything that is none of p, a or c runs the saver.
A window id is decimal, or $ followed by hex digits. More in man zendrel-saver.
)";

}  // namespace

std::optional<std::string> HelpOrVersionAnswer(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return std::nullopt;
  // The match is exact and case-sensitive, unlike that of the run modes: "--HELP" gets nothing
  // here.
  if (arguments[0] == "--help") return kUsage;
  // The line break is added here because PrintAnswer writes the text as it is; kUsage already ends
  // with its own.
  if (arguments[0] == "--version") return std::string("zendrel-saver ") + ZENDREL_VERSION + "\n";
  return std::nullopt;
}

}  // namespace zendrel
