#include <gtest/gtest.h>

#include <vector>

#include "saver/row_spans.h"

namespace zendrel {
namespace {

// Which of columns [0, 100) the spans hold, as Within sees them one column at a time.
std::vector<bool> Columns(const RowSpans& spans) {
  std::vector<bool> held(100);
  for (int x = 0; x < 100; ++x) held[x] = !spans.Within(x, x + 1).Empty();
  return held;
}

std::vector<bool> Expected(std::initializer_list<Span> spans) {
  std::vector<bool> held(100);
  for (const Span& span : spans) {
    for (int x = span.left; x < span.right; ++x) held[x] = true;
  }
  return held;
}

TEST(RowSpans, AddAndCutHoldExactlyTheirColumnsWhileFewEnough) {
  RowSpans spans;
  spans.Add({40, 50});
  spans.Add({10, 20});   // before the first
  spans.Add({70, 80});   // after the last
  spans.Add({18, 42});   // joins the first two
  EXPECT_EQ(Columns(spans), Expected({{10, 50}, {70, 80}}));
  spans.Cut(25, 30);     // splits one
  EXPECT_EQ(Columns(spans), Expected({{10, 25}, {30, 50}, {70, 80}}));
  spans.Cut(0, 12);      // trims one
  spans.Cut(65, 90);     // takes one whole
  EXPECT_EQ(Columns(spans), Expected({{12, 25}, {30, 50}}));
  EXPECT_EQ(spans.Within(20, 35).left, 20);
  EXPECT_EQ(spans.Within(20, 35).right, 35);
  spans.Set({5, 6});
  EXPECT_EQ(Columns(spans), Expected({{5, 6}}));
}

// Past four spans the nearest two are joined: every column put in is still held.
TEST(RowSpans, TooManySpansJoinTheNearestAndLoseNoColumn) {
  RowSpans spans;
  for (int left : {0, 20, 40, 60}) spans.Add({left, left + 5});
  spans.Add({82, 90});  // the gaps are 15, 15, 15 and 17: the first two spans join
  EXPECT_EQ(Columns(spans), Expected({{0, 25}, {40, 45}, {60, 65}, {82, 90}}));
  spans.Cut(2, 3);  // a fifth piece, whose gap of one column is the nearest: joined again
  EXPECT_EQ(Columns(spans), Expected({{0, 25}, {40, 45}, {60, 65}, {82, 90}}));
}

}  // namespace
}  // namespace zendrel
