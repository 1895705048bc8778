/*
 * Supplies the arithmetic that the shape and drawing code is built on. Everything is passed and
 * returned by value and nothing keeps state, so calls can come in any order. Colours blend through
 * lerp on their stored sRGB numbers, without conversion to linear light.
 */
#pragma once
// Small value types shared by the drawing code: points, colours and boxes.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace velkoda::bake {

constexpr float kPi = 3.14159265358979f;

struct Vec2 {
    float x = 0, y = 0;
};

inline Vec2 operator+(Vec2 a, Vec2 b) {
    return {a.x + b.x, a.y + b.y};
}
inline Vec2 operator-(Vec2 a, Vec2 b) {
    return {a.x - b.x, a.y - b.y};
}
inline Vec2 operator*(Vec2 a, float s) {
    return {a.x * s, a.y * s};
}
inline Vec2 operator/(Vec2 a, float s) {
    return {a.x / s, a.y / s};
}
inline float dot(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}
inline float length(Vec2 a) {
    return std::sqrt(dot(a, a));
}
// Turns +x towards +y, which is clockwise on screen where y grows downwards: a quarter turn takes
// (1, 0) to (0, 1).
inline Vec2 rotate(Vec2 p, float radians) {
    const float c = std::cos(radians), s = std::sin(radians);
    return {c * p.x - s * p.y, s * p.x + c * p.y};
}
inline Vec2 polar(float radius, float radians) {
    return {radius * std::cos(radians), radius * std::sin(radians)};
}

inline float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}
// Needs e0 and e1 to differ. With edges -0.18 and 0, x = -0.135 gives t = 0.25 and a result of
// about 0.156.
inline float smoothstep(float e0, float e1, float x) {
    const float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}
// Does not clamp t, so values outside 0..1 extrapolate, in mix as well.
inline float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

// Straight (not premultiplied) colour, components in 0..1, sRGB as authored.
struct Color {
    float r = 0, g = 0, b = 0, a = 1;
};

inline Color rgb(std::uint32_t hex, float alpha = 1.0f) {
    return {((hex >> 16) & 0xff) / 255.0f, ((hex >> 8) & 0xff) / 255.0f, (hex & 0xff) / 255.0f, alpha};
}
inline Color mix(Color a, Color b, float t) {
    return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t), lerp(a.a, b.a, t)};
}
inline Color withAlpha(Color c, float a) {
    return {c.r, c.g, c.b, a};
}
// Darker and lighter variants keep the hue, which is what outlines and highlights want.
inline Color darker(Color c, float amount) {
    // The black end takes c's own alpha, so only the colour channels move and transparency
    // survives.
    return mix(c, {0, 0, 0, c.a}, amount);
}
inline Color lighter(Color c, float amount) {
    return mix(c, {1, 1, 1, c.a}, amount);
}

// Axis-aligned box; empty when x0 > x1.
struct Rect {
    float x0 = 0, y0 = 0, x1 = -1, y1 = -1;
};

// Empty boxes get no special treatment: uniting the default box with {2, 2, 3, 3} gives {0, 0, 3,
// 3}. Start from a real box instead.
inline Rect unite(Rect a, Rect b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}
// Boxes that do not overlap come out empty: x ranges 0..1 and 2..3 give x0 = 2, x1 = 1.
inline Rect intersectRect(Rect a, Rect b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}
inline Rect grow(Rect a, float by) {
    return {a.x0 - by, a.y0 - by, a.x1 + by, a.y1 + by};
}

} // namespace velkoda::bake
