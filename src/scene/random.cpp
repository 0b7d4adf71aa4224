/*
 * Scales a shared linear congruential state to a range.
 */
#include "scene/random.h"

namespace zendrel {

std::uint32_t RandSeed = 0;

int Random(int n) {
  RandSeed = RandSeed * 134775813u + 1u;
  // The product's high half: state 0x80000000 with n = 10 gives 5.
  return static_cast<int>((static_cast<std::int64_t>(RandSeed) * n) >> 32);
}

}  // namespace zendrel
