/*
 * Pins the generator to exact values and bounds, setting the shared RandSeed first because each
 * draw continues from it.
 */
#include <gtest/gtest.h>

#include "scene/random.h"

namespace zendrel {
namespace {

TEST(Random, DrawsTheFixedSequenceFromSeedZero) {
  RandSeed = 0;
  const int expected[] = {0, 31, 861, 202, 272};
  for (int value : expected) EXPECT_EQ(Random(1000), value);
  EXPECT_EQ(RandSeed, 1172187917u);
}

TEST(Random, StaysInRangeAndUsesTheUpperBitsOfTheProduct) {
  RandSeed = 0x4D60AE66u;  // the next seed is 0xFFFFFFFF, the largest
  // 0xFFFFFFFF * 7 >> 32 is 6: even the largest seed stays below n.
  EXPECT_EQ(Random(7), 6);
  EXPECT_EQ(RandSeed, 0xFFFFFFFFu);
  for (int n : {1, 2, 3, 141, 384}) {
    for (int i = 0; i < 1000; ++i) {
      const int r = Random(n);
      ASSERT_GE(r, 0);
      ASSERT_LT(r, n);
    }
  }
}

}  // namespace
}  // namespace zendrel
