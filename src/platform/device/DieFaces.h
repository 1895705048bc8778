#pragma once
// Which symbol sits on which side of a die. This is the one place that says
// it: the physics helper's face markers read the same sides (face 1 on local
// +Y, 6 on -Y, 2 on +X, 5 on -X, 3 on +Z, 4 on -Z; opposite faces sum to 7),
// and the die atlas holds face k in row-major cell k-1 of a 3×2 grid
// (1 2 3 / 4 5 6).
#include "platform/math/Math.h"

#include <array>

namespace velkoda::gfx {

struct DieFace {
    int value;   // 1..6, the symbol's number
    Vec3 normal; // the side, in the die's local frame
    Vec3 up;     // which local direction is "up" for the picture on that side
};

inline constexpr std::array<DieFace, 6> kDieFaces{{
    {1, {0, 1, 0}, {0, 0, 1}},
    {6, {0, -1, 0}, {0, 0, 1}},
    {2, {1, 0, 0}, {0, 1, 0}},
    {5, {-1, 0, 0}, {0, 1, 0}},
    {3, {0, 0, 1}, {0, 1, 0}},
    {4, {0, 0, -1}, {0, 1, 0}},
}};

inline constexpr int kAtlasColumns = 3, kAtlasRows = 2;

// The atlas cell of face `value` as (u0, v0) with v measured from the top
// of the image (the first row of pixels).
inline constexpr void AtlasCell(int value, float& u0, float& v0) {
    int k = value - 1;
    u0 = static_cast<float>(k % kAtlasColumns) / kAtlasColumns;
    v0 = static_cast<float>(k / kAtlasColumns) / kAtlasRows;
}

} // namespace velkoda::gfx
