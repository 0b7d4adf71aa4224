/*
 * Checks the choice of the saver's screen among several monitors, the conversion between root and
 * system coordinates, and the choice between two monitor lists. The inputs are plain rectangles,
 * so the results do not depend on the monitors of the machine that runs the tests.
 */
#include "platform/x11/monitors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zendrel::x11 {
namespace {

using Monitors = std::vector<MonitorRect>;

struct LayoutCase {
  std::string name;
  Monitors monitors;
  // Expected with its primary flag set in each case, even where no input monitor has it.
  MonitorRect screen;
  // Compared as a vector, so the order counts: the remaining monitors keep that of the input.
  Monitors others;
};

class ArrangeMonitorsTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(ArrangeMonitorsTest, ChoosesTheScreenAndTheOthers) {
  const LayoutCase& c = GetParam();
  // The root is larger than the monitors' extent in each case, so a screen that covers the whole
  // root cannot be mistaken for a monitor.
  const MonitorLayout layout = ArrangeMonitors(c.monitors, 3000, 2000);
  EXPECT_EQ(layout.screen, c.screen);
  EXPECT_EQ(layout.others, c.others);
}

const MonitorRect kLeft{0, 0, 1024, 768, false};
const MonitorRect kRight{1024, 0, 1280, 1024, false};
const MonitorRect kRightPrimary{1024, 0, 1280, 1024, true};
const MonitorRect kBelow{200, 1024, 800, 600, false};

INSTANTIATE_TEST_SUITE_P(
    Layouts, ArrangeMonitorsTest,
    testing::Values(
        LayoutCase{"NoMonitorIsTheWholeRoot", {}, {0, 0, 3000, 2000, true}, {}},
        // One monitor keeps the root as the screen, even one smaller than it.
        LayoutCase{"OneMonitorIsTheWholeRoot", {{100, 50, 800, 600, true}},
                   {0, 0, 3000, 2000, true}, {}},
        LayoutCase{"PrimaryFirstAtOrigin", {{0, 0, 1024, 768, true}, kRight},
                   {0, 0, 1024, 768, true}, {kRight}},
        LayoutCase{"PrimaryNotFirstAwayFromOrigin", {kLeft, kRightPrimary, kBelow},
                   kRightPrimary, {kLeft, kBelow}},
        LayoutCase{"NonePrimaryTakesTheOneAtOrigin", {kRight, kBelow, kLeft},
                   {0, 0, 1024, 768, true}, {kRight, kBelow}},
        LayoutCase{"NonePrimaryNoneAtOriginTakesTheFirst", {kBelow, kRight},
                   {200, 1024, 800, 600, true}, {kRight}},
        LayoutCase{"CloneOfThePrimaryIsNoOther",
                   {kRightPrimary, {1024, 0, 1280, 1024, false}, kLeft}, kRightPrimary,
                   {kLeft}}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

// System coordinates count from the primary's top left corner. With it at 1024, 0, system x 447 is
// root x 1024 + 447 = 1471, and root x 10 is system x 10 - 1024 = -1014. The second layout has the
// primary at 0, 768 and does the same for y: 247 + 768 = 1015.
TEST(MonitorLayoutTest, SystemOriginIsThePrimarysCorner) {
  const MonitorLayout layout = ArrangeMonitors({kLeft, kBelow, kRightPrimary}, 3000, 2000);
  EXPECT_EQ(layout.RootX(0), 1024);
  EXPECT_EQ(layout.RootY(0), 0);
  EXPECT_EQ(layout.RootX(447), 1471);
  EXPECT_EQ(layout.SystemX(1030), 6);
  EXPECT_EQ(layout.SystemX(10), -1014);  // on the monitor left of the primary
  EXPECT_EQ(layout.SystemY(1100), 1100);
  const MonitorLayout below = ArrangeMonitors({kLeft, {0, 768, 1024, 768, true}}, 3000, 2000);
  EXPECT_EQ(below.RootY(247), 1015);
  EXPECT_EQ(below.SystemY(5), -763);
  EXPECT_EQ(below.SystemX(5), 5);
}

TEST(ChooseMonitorListTest, XineramaOnlyWhereRandrKnowsFewerThanTwo) {
  const Monitors none;
  const Monitors one{kLeft};
  const Monitors two{kLeft, kRight};
  const Monitors three{kLeft, kRight, kBelow};
  // Addresses are compared because the function returns a reference to one of its arguments; the
  // caller's lists must therefore outlive the result. The first list wins once it has two
  // monitors, even against a longer second one.
  EXPECT_EQ(&ChooseMonitorList(none, two), &two);
  EXPECT_EQ(&ChooseMonitorList(one, two), &two);
  EXPECT_EQ(&ChooseMonitorList(one, one), &one);
  EXPECT_EQ(&ChooseMonitorList(two, three), &two);
  EXPECT_EQ(&ChooseMonitorList(none, none), &none);
}

}  // namespace
}  // namespace zendrel::x11
