#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace zendrel {

// Where a screen-saver daemon (XScreenSaver) wants the animation: "-window-id ID",
// else the window that $XSCREENSAVER_WINDOW names, else with "-root" the root window.
// IDs are decimal or 0x hexadecimal. Nothing when none of them is given. Throws
// EConvertError for an ID that is not a window id.
struct HostRequest {
  bool root = false;        // the root window; else window
  platform::WindowHandle window = 0;
};
std::optional<HostRequest> FindHostRequest(const std::vector<std::string>& arguments,
                                           const char* xscreensaver_window);

// Draws the saver's animation into the host window at its size, with its music, until
// the window goes away or the program is told to end. Takes no input and asks no
// password: the daemon owns both. Returns the exit code.
int RunHosted(platform::WindowHandle host);

}  // namespace zendrel
