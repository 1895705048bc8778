#pragma once
// The parts every dice table scene shares: the table (floor, cloth, walls,
// lid, zones), the camera with its wall placement, the light, the die
// template or scene dice, the launch points, the cover and the table's
// controls. Each table scene builds these and binds its own controller.
#include "platform/engine/World.h"

#include <array>
#include <string>

namespace velkoda {

class AnnouncedText;
class Button;
class DiceTableController;
class ThrowController;
class Toggle;

namespace scenes {

struct TableParts {
    GameObject* camera = nullptr;
    GameObject* dieTemplate = nullptr; // switched off; throws copy it
    std::array<GameObject*, 6> launch{};
    GameObject* cover = nullptr;
    Button* screenClick = nullptr;  // the full-screen throw button
    Button* throwControl = nullptr; // the visible throw control with its decorations
    Toggle* sound = nullptr;
    Button* topView = nullptr;
    AnnouncedText* title = nullptr; // what the table's screen is called as it opens
};

// The table, its camera, lights and controls.
TableParts BuildTable(World& world);

// A die: box body, knock sound, die component and face markers "1" to "6"
// (1 up, 6 down, 2 and 5 along X, 3 and 4 along Z; opposite faces add up to
// 7, the same numbering as the six symbol buttons).
GameObject& BuildDie(World& world, std::string name);

// Hands a table's controller the parts it throws with: the die template,
// the table tap control, the launch points, the cover and the sound switch.
void ConnectTableParts(DiceTableController& table, const TableParts& parts);

// Puts the throw controller, shake detection and the press decoration on
// `owner` and binds them to the table's controls (local and tutorial tables).
ThrowController& AddTableController(World& world, GameObject& owner, const TableParts& parts);

} // namespace scenes
} // namespace velkoda
