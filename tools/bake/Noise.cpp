#include "Noise.h"

#include <cmath>

namespace velkoda::bake {

std::uint32_t hash32(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

float hashUnit(int x, int y, std::uint32_t seed) {
    const std::uint32_t h =
        hash32(static_cast<std::uint32_t>(x) * 0x9e3779b1U ^ hash32(static_cast<std::uint32_t>(y) + seed * 0x85ebca6bU));
    return static_cast<float>(h >> 8) / 16777216.0f;
}

float tileNoise(float x, float y, int period, std::uint32_t seed) {
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const float tx = x - fx, ty = y - fy;
    const float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    auto wrap = [period](int v) { return ((v % period) + period) % period; };
    const float a = hashUnit(wrap(ix), wrap(iy), seed), b = hashUnit(wrap(ix + 1), wrap(iy), seed);
    const float c = hashUnit(wrap(ix), wrap(iy + 1), seed), d = hashUnit(wrap(ix + 1), wrap(iy + 1), seed);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

float tileFbm(float x, float y, int period, int octaves, std::uint32_t seed) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * tileNoise(x, y, period, seed + static_cast<std::uint32_t>(o) * 101U);
        norm += amp;
        x *= 2;
        y *= 2;
        period *= 2;
        amp *= 0.5f;
    }
    return sum / norm;
}

} // namespace velkoda::bake
