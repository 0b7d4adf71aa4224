#pragma once

#include <cstdint>

namespace zendrel {

// The one generator that every part of the system draws from. Never reseeded, so every
// run draws the same sequence.
extern std::uint32_t RandSeed;

// A number from 0 to n - 1.
int Random(int n);

}  // namespace zendrel
