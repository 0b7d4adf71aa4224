/*
 * Picks between two monitor lists and splits the chosen kind of list into the system's screen and
 * the monitors around it. It works on rectangles alone and makes no X calls. The layout holds
 * copies, so it does not depend on the list afterwards.
 */
#include "platform/x11/monitors.h"

#include <algorithm>

namespace zendrel::x11 {

const std::vector<MonitorRect>& ChooseMonitorList(const std::vector<MonitorRect>& randr,
                                                  const std::vector<MonitorRect>& xinerama) {
  // The result refers to one of the arguments, which must outlive it. One RandR monitor against
  // two Xinerama heads gives Xinerama; one against one gives RandR.
  return randr.size() <= 1 && xinerama.size() > 1 ? xinerama : randr;
}

MonitorLayout ArrangeMonitors(const std::vector<MonitorRect>& monitors, int root_width,
                              int root_height) {
  MonitorLayout layout;
  layout.screen = MonitorRect{0, 0, root_width, root_height, true};
  if (monitors.size() < 2) return layout;
  auto primary = std::find_if(monitors.begin(), monitors.end(),
                              [](const MonitorRect& m) { return m.primary; });
  if (primary == monitors.end()) {
    primary = std::find_if(monitors.begin(), monitors.end(),
                           [](const MonitorRect& m) { return m.x == 0 && m.y == 0; });
  }
  if (primary == monitors.end()) primary = monitors.begin();
  layout.screen = *primary;
  layout.screen.primary = true;
  for (const MonitorRect& monitor : monitors) {
    const bool same = monitor.x == primary->x && monitor.y == primary->y &&
                      monitor.width == primary->width && monitor.height == primary->height;
    // This skips the primary itself too. A 1280x720 monitor at the corner of a 1920x1080 primary
    // differs in size and stays listed.
    if (same) continue;
    MonitorRect other = monitor;
    other.primary = false;
    layout.others.push_back(other);
  }
  return layout;
}

}  // namespace zendrel::x11
