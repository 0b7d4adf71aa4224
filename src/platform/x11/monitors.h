#pragma once

#include <vector>

// Which part of the X screen is the system's screen. As on Windows, that is the primary
// monitor, and its top-left corner is the system's (0, 0); the other monitors are
// covered while the saver shows.
namespace zendrel::x11 {

struct MonitorRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool primary = false;

  bool operator==(const MonitorRect&) const = default;
};

struct MonitorLayout {
  MonitorRect screen;  // in root coordinates; x and y are the system's origin
  std::vector<MonitorRect> others;

  // The system's coordinates to the root's and back.
  int RootX(int x) const { return screen.x + x; }
  int RootY(int y) const { return screen.y + y; }
  int SystemX(int root_x) const { return root_x - screen.x; }
  int SystemY(int root_y) const { return root_y - screen.y; }
};

// RandR's monitors, or Xinerama's heads where RandR knows fewer than two and Xinerama more.
const std::vector<MonitorRect>& ChooseMonitorList(const std::vector<MonitorRect>& randr,
                                                  const std::vector<MonitorRect>& xinerama);

// Fewer than two monitors leave the whole root as the screen. The primary is the one
// marked so, else the one at (0, 0), else the first; monitors of the primary's own
// rectangle (clones) are not others.
MonitorLayout ArrangeMonitors(const std::vector<MonitorRect>& monitors, int root_width,
                              int root_height);

}  // namespace zendrel::x11
