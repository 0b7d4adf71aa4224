/*
 * Generates numbers by stepping a 64-bit counter and scrambling it; the other draws are built on
 * next().
 */
#pragma once

#include <cstdint>

// SplitMix64: tiny, fast and fully reproducible across platforms.
class Prng {
public:
    explicit Prng(std::uint64_t seed)
        : state_(seed)
    {
    }

    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Uniform in [0, 1).
    double uniform() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    // Uses up one draw even when lo equals hi, so the sequence stays in step.
    double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    // n must be positive.
    int below(int n) { return int(next() % std::uint64_t(n)); }

private:
    std::uint64_t state_;
};
