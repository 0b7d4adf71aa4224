/*
 * Provides arithmetic on float colours and conversion to and from byte pixels. The operators do
 * not clamp, so intermediate values may leave 0..255; to_byte clamps and then rounds.
 */
#pragma once

#include "raster.h"

#include <algorithm>
#include <cmath>

// Working colour with float channels on the 0..255 scale.
struct Colour {
    float r = 0;
    float g = 0;
    float b = 0;
};

inline Colour operator+(Colour a, Colour b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Colour operator-(Colour a, Colour b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
inline Colour operator*(Colour a, float k) { return {a.r * k, a.g * k, a.b * k}; }
// Here 255 acts as one: 200 times 127.5 gives 100.
inline Colour operator*(Colour a, Colour b) { return {a.r * b.r / 255.0f, a.g * b.g / 255.0f, a.b * b.b / 255.0f}; }

inline Colour mix(Colour a, Colour b, float t) { return a + (b - a) * t; }

inline float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// The edges must differ, as their distance is the divisor. A quarter of the way gives 0.0625 *
// 2.5, about 0.156.
inline float smoothstep(float edge0, float edge1, float v)
{
    float t = clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}

inline std::uint8_t to_byte(float v) { return std::uint8_t(std::lround(std::clamp(v, 0.0f, 255.0f))); }

inline Rgb to_rgb(Colour c) { return {to_byte(c.r), to_byte(c.g), to_byte(c.b)}; }
inline Colour to_colour(Rgb c) { return {float(c.r), float(c.g), float(c.b)}; }
