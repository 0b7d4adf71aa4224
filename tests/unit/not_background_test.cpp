#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "saver/not_background.h"

namespace zendrel {
namespace {

constexpr int kWidth = 60, kHeight = 40;

// Which pixels of the screen the rectangles hold, as Within sees them one at a time.
std::vector<bool> Held(const NotBackground& marks) {
  std::vector<bool> held(kWidth * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) held[y * kWidth + x] = marks.Within(Rect{x, y, x + 1, y + 1}).Width() > 0;
  }
  return held;
}

struct Step {
  bool add;
  Rect area;
};

// While few, the rectangles hold exactly what was added and not cut since, and Within
// gives the rectangle around what lies in the area; added parts off the screen are not
// held. Past the most they keep, rectangles are joined and hold at least all of that.
TEST(NotBackground, HoldsWhatWasAddedAndNotCutSince) {
  const std::vector<Step> steps = {
      {true, {10, 10, 30, 25}},   {true, {-5, 30, 8, 50}},  // the second partly off the screen
      {false, {15, 5, 20, 40}},   // splits the first in two
      {false, {25, 12, 40, 14}},  // takes a notch out of the right half
      {true, {40, 2, 45, 6}},     {false, {0, 0, 0, 0}},    // an empty cut changes nothing
  };
  NotBackground marks;
  marks.Reset(kWidth, kHeight, false);
  std::vector<bool> expected(kWidth * kHeight);
  for (const Step& step : steps) {
    if (step.add) {
      marks.Add(step.area);
    } else {
      marks.Cut(step.area);
    }
    for (int y = std::max(step.area.top, 0); y < std::min(step.area.bottom, kHeight); ++y) {
      for (int x = std::max(step.area.left, 0); x < std::min(step.area.right, kWidth); ++x) {
        expected[y * kWidth + x] = step.add;
      }
    }
    ASSERT_EQ(Held(marks), expected);
  }
  const Rect around = marks.Within(Rect{0, 0, 18, 40});
  EXPECT_EQ(around.left, 0);
  EXPECT_EQ(around.top, 10);
  EXPECT_EQ(around.right, 15);
  EXPECT_EQ(around.bottom, 40);
  EXPECT_EQ(marks.Within(Rect{50, 0, 60, 40}).Width(), 0);

  // Many small rectangles: joined, none lost.
  for (int i = 0; i < 20; ++i) {
    const Rect dot{(i * 7) % kWidth, (i * 11) % kHeight, (i * 7) % kWidth + 2, (i * 11) % kHeight + 2};
    marks.Add(dot);
    for (int y = dot.top; y < std::min(dot.bottom, kHeight); ++y) {
      for (int x = dot.left; x < std::min(dot.right, kWidth); ++x) expected[y * kWidth + x] = true;
    }
  }
  const std::vector<bool> held = Held(marks);
  for (std::size_t i = 0; i < held.size(); ++i) ASSERT_TRUE(held[i] || !expected[i]) << "pixel " << i;

  marks.Reset(kWidth, kHeight, true);
  EXPECT_EQ(Held(marks), std::vector<bool>(kWidth * kHeight, true));
  EXPECT_TRUE(marks.SizedFor(kWidth, kHeight));
  EXPECT_FALSE(marks.SizedFor(kWidth, kHeight + 1));
}

}  // namespace
}  // namespace zendrel
