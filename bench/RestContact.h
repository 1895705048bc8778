#pragma once
// What a die resting higher than a flat one rests against: a wall, another
// die, both, or it lies on top of another die. Found from the poses alone
// (the corners and edges of the boxes), so the rig needs nothing from the
// physics engine's contact lists.
#include "platform/physics/PhysicsWorld.h"

#include <array>
#include <span>

namespace velkoda::bench {

enum class RestContact { Wall, Die, WallAndDie, OnDie, Nothing };
inline constexpr std::array<const char*, 5> kRestContactNames{"a wall", "another die", "a wall and a die",
                                                              "on top of a die", "nothing found"};

// `die` is the resting die; `others` the other dice of the throw. All dice
// are cubes of half edge `half`; the walls' inner faces are at |x| = halfX
// and |z| = halfZ. `gap` is how close counts as touching.
RestContact ClassifyRest(const physics::Pose& die, std::span<const physics::Pose> others, float half,
                         float halfX, float halfZ, float gap = 0.02f);

} // namespace velkoda::bench
