/*
 * Builds noise in layers: an integer hash scrambles lattice coordinates, tileNoise blends the
 * hashed values at the four corners around a point, and tileFbm adds up finer and finer copies.
 * The result depends on the arguments alone.
 */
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
    const std::uint32_t h = hash32(static_cast<std::uint32_t>(x) * 0x9e3779b1U ^
                                   hash32(static_cast<std::uint32_t>(y) + seed * 0x85ebca6bU));
    // Keeps the top 24 bits, which a float holds exactly, so the largest result stays below 1
    // instead of rounding up to it.
    return static_cast<float>(h >> 8) / 16777216.0f;
}

float tileNoise(float x, float y, int periodX, int periodY, std::uint32_t seed) {
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const float tx = x - fx, ty = y - fy;
    const float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    // C++ remainders keep the sign, hence the second step: with period 4, -1 becomes 3 and not -1.
    auto wrap = [](int v, int period) { return ((v % period) + period) % period; };
    const int x0 = wrap(ix, periodX), x1 = wrap(ix + 1, periodX), y0 = wrap(iy, periodY),
              y1 = wrap(iy + 1, periodY);
    const float a = hashUnit(x0, y0, seed), b = hashUnit(x1, y0, seed);
    const float c = hashUnit(x0, y1, seed), d = hashUnit(x1, y1, seed);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

float tileFbm(float x, float y, int periodX, int periodY, int octaves, std::uint32_t seed) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * tileNoise(x, y, periodX, periodY, seed + static_cast<std::uint32_t>(o) * 101U);
        norm += amp;
        x *= 2;
        y *= 2;
        periodX *= 2;
        periodY *= 2;
        amp *= 0.5f;
    }
    // Dividing by the summed weights, 0.875 for three octaves, restores the 0..1 range. At least
    // one octave is needed, or this is 0 / 0.
    return sum / norm;
}

} // namespace velkoda::bake
