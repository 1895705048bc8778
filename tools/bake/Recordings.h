#pragma once
// Simulates the recorded online throws on the real local table: the scene
// "Lawkal" with its throw controller, dice, zones and rest check, headless
// on a manual clock.
#include "table/RecordedThrows.h"

#include <cstdint>
#include <optional>

namespace velkoda::bake {

struct ThrowBakeLimits {
    double settleSeconds = 5.5; // every die must lie flat and asleep by then (the show lasts 6 s)
};

// The throw the table makes with random seed `seed`, recorded until all six
// dice rest flat; nullopt when they do not within the limit.
std::optional<RecordedThrow> BakeThrow(std::uint32_t seed, const ThrowBakeLimits& limits = {});

// `count` throws from seeds 1, 2, … (skipping the ones that do not settle).
RecordedThrows BakeThrows(std::size_t count, const ThrowBakeLimits& limits = {});

} // namespace velkoda::bake
