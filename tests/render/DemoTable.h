#pragma once
// A small table scene of the renderer's own, for the render test and the
// render benchmark: a felt floor inside four wooden walls, six dice, a light,
// the perspective or the top camera, and a few UI controls on a card.
#include "platform/engine/Scene3D.h"
#include "platform/engine/World.h"

#include <array>

namespace velkoda::demo {

struct DemoTableOptions {
    bool topView = false; // orthographic, straight down
    bool rolling = false; // dice tumble across the table instead of lying still
    bool ui = true;
    std::string floorMaterial = "themes/theme0_floor.png";
};

struct DemoTable {
    Camera* camera = nullptr;
    std::array<GameObject*, 6> dice{};
    GameObject* namePanel = nullptr;
    Label* nameLabel = nullptr;
    InputField* input = nullptr;
    Button* button = nullptr;
    Button* disabledButton = nullptr;
};

// The floor spans x in [-kHalfX, kHalfX], z in [-kHalfZ, kHalfZ] at y = 0.
inline constexpr float kHalfX = 2.4f, kHalfZ = 4.2f, kDieSize = 0.8f;

DemoTable BuildDemoTable(World& world, const DemoTableOptions& options);

} // namespace velkoda::demo
