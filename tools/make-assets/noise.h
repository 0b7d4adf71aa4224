/*
 * Turns a position and a seed into a repeatable pseudo-random height: lattice hashes the grid
 * points around the position, fade eases the blend between them, and fbm layers fields of rising
 * frequency and falling weight.
 */
#pragma once

#include <cmath>
#include <cstdint>

// Hash-based value noise: reproducible, no tables, independent of call order.
namespace noise {

inline float lattice(int x, int y, std::uint32_t seed)
{
    std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // A float holds 24-bit integers exactly, so the largest result stays just below 1.
    return float(h & 0xFFFFFF) / float(0x1000000);
}

inline float fade(float t) { return t * t * (3 - 2 * t); }

// Smooth noise in [0, 1).
inline float value(float x, float y, std::uint32_t seed)
{
    // floor keeps negative positions continuous: -0.5 lands in cell -1 with fraction 0.5, where a
    // plain cast would give cell 0.
    int ix = int(std::floor(x));
    int iy = int(std::floor(y));
    float fx = fade(x - float(ix));
    float fy = fade(y - float(iy));
    float a = lattice(ix, iy, seed);
    float b = lattice(ix + 1, iy, seed);
    float c = lattice(ix, iy + 1, seed);
    float d = lattice(ix + 1, iy + 1, seed);
    float top = a + (b - a) * fx;
    float bottom = c + (d - c) * fx;
    return top + (bottom - top) * fy;
}

// Fractal sum of octaves, normalised back to [0, 1).
inline float fbm(float x, float y, int octaves, std::uint32_t seed)
{
    float sum = 0;
    float weight = 1;
    float total = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += weight * value(x, y, seed + std::uint32_t(i) * 101u);
        total += weight;
        weight *= 0.5f;
        x *= 2.03f;
        y *= 2.03f;
    }
    // Three octaves weigh 1 + 0.5 + 0.25 = 1.75. With octaves below 1 this would be 0 / 0.
    return sum / total;
}

} // namespace noise
