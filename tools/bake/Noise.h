#pragma once
// Deterministic, tileable noise for the table textures. Our own hash, so every
// platform and standard library bakes the same bytes.

#include <cstdint>

namespace velkoda::bake {

std::uint32_t hash32(std::uint32_t x);
// A value in [0, 1) from integer coordinates and a seed.
float hashUnit(int x, int y, std::uint32_t seed);

// Smooth value noise in [0, 1] that repeats every periodX units in x and
// periodY units in y. Sampling a tile of size S at x = px / S * periodX (and
// likewise y) makes the tile seamless.
float tileNoise(float x, float y, int periodX, int periodY, std::uint32_t seed);
// Sum of octaves of tileNoise, each twice as fine; stays tileable.
float tileFbm(float x, float y, int periodX, int periodY, int octaves, std::uint32_t seed);

} // namespace velkoda::bake
