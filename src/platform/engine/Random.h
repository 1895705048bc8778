#pragma once
// The engine's one random source. Every draw of the game goes through it, so
// a test that seeds it sees the same throws every run. Draws are uniform:
// integers from a half-open range, floats from a closed range. The integer
// draw is our own (rejection sampling on mt19937), so it gives the same
// sequence with every standard library.
#include <cstdint>
#include <random>

namespace velkoda {

class Random {
  public:
    explicit Random(std::uint32_t seed = std::random_device{}()) : gen_(seed) {}
    void Seed(std::uint32_t seed) { gen_.seed(seed); }

    // Uniform in [minInclusive, maxExclusive); returns minInclusive when the
    // range is empty.
    int Range(int minInclusive, int maxExclusive) {
        if (maxExclusive <= minInclusive) return minInclusive;
        std::uint64_t span =
            static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
        return static_cast<int>(minInclusive + static_cast<std::int64_t>(Below(span)));
    }
    // Uniform in [minInclusive, maxInclusive] over 64-bit integers.
    std::int64_t Range64(std::int64_t minInclusive, std::int64_t maxInclusive) {
        if (maxInclusive <= minInclusive) return minInclusive;
        std::uint64_t span = static_cast<std::uint64_t>(maxInclusive - minInclusive) + 1;
        return minInclusive + static_cast<std::int64_t>(Below(span));
    }
    // Uniform in [min, max].
    float Range(float min, float max) {
        double u = static_cast<double>(gen_()) / 4294967295.0; // closed at both ends
        return static_cast<float>(min + (max - min) * u);
    }

  private:
    std::uint64_t Next64() { return (static_cast<std::uint64_t>(gen_()) << 32) | gen_(); }
    std::uint64_t Below(std::uint64_t span) {
        if (span == 0) return Next64();
        std::uint64_t limit = UINT64_MAX - (UINT64_MAX % span);
        std::uint64_t v;
        do
            v = Next64();
        while (v >= limit);
        return v % span;
    }
    std::mt19937 gen_;
};

} // namespace velkoda
