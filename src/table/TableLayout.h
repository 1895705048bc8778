#pragma once
// Where the dice play, shared by the table scenes, the recorded-throw bake
// and the physics bench: the playing area inside the walls, the launch
// points, and the screen bands the table keeps free for the controls. The
// area is the same on every phone (the recorded throws are played on it);
// the camera frames it to fit the screen (TableFraming).
#include "platform/math/Math.h"

#include <array>

namespace velkoda::table {

struct TableLayout {
    // The cloth and the walls' inner faces: x in [-kHalfX, kHalfX] (screen
    // up and down), z in [-kHalfZ, kHalfZ] (screen-right is -Z).
    static constexpr float kHalfX = 2.1f;
    static constexpr float kHalfZ = 1.9f;
    static constexpr float kWallY = 1.53f; // the walls' centres (they reach y -3 to 6)
    static constexpr float kLidY = 6.0f;   // the invisible lid's lower face
    // The visible rim around the cloth, as high as a die: the table's edge
    // reads in every theme, and a die against a wall stays inside it.
    static constexpr float kRimThickness = 0.14f;
    static constexpr float kRimHeight = 0.8f;

    // Canvas units kept free at the screen's top (the top bar and the
    // buttons under it), bottom (the throw control, the throw hint, the name
    // cards) and sides; the rim fits inside what is left.
    static constexpr float kTopInset = 176;
    static constexpr float kBottomInset = 244;
    static constexpr float kSideInset = 20;

    // Launch points: two rows of three at the low-x end, each with its own
    // fixed tilt so the six dice do not start in step. The throw turns each
    // die by a random one of the cube's 24 turns on top of this (DiceThrow.h),
    // so which face starts up is left to chance.
    struct Launch {
        Vec3 at, euler;
    };
    static constexpr std::array<Launch, 6> kLaunch{{
        {{-1.5f, 1.5f, -1.2f}, {12, 35, -8}},
        {{-1.5f, 1.6f, 0.0f}, {-20, 65, 105}},
        {{-1.5f, 1.5f, 1.2f}, {-60, 155, 5}},
        {{-0.4f, 1.7f, -1.2f}, {80, 245, -25}},
        {{-0.4f, 1.5f, 0.0f}, {25, 105, -70}},
        {{-0.4f, 1.6f, 1.2f}, {5, 205, 150}},
    }};
};

} // namespace velkoda::table
