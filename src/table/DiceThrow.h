#pragma once
// What the throw controllers of every table share: the in-place shuffle of
// their value arrays, the die's random turn at its launch point and the
// one-step push that launches a die.
#include "platform/engine/Random.h"
#include "platform/engine/Rigidbody.h"
#include "platform/math/Math.h"

#include <span>
#include <utility>

namespace velkoda::table {

// For every index i, swaps element i with one drawn from the whole array
// (not only from i onwards): the arrays keep their new order afterwards.
template <class T> void ShuffleInPlace(std::span<T> values, Random& rng) {
    const int n = static_cast<int>(values.size());
    for (int i = 0; i < n; ++i) {
        const int j = rng.Range(0, n);
        std::swap(values[static_cast<std::size_t>(j)], values[static_cast<std::size_t>(i)]);
    }
}

// One of the 24 turns that map a cube onto itself, k in [0, 24): which of
// its six sides faces up (k / 4) and a quarter turn about that (k % 4).
inline Quat CubeTurn(int k) {
    static const Quat up[6] = {
        Quat::Identity(),
        Quat::AngleAxis(90, Vec3::Right()),
        Quat::AngleAxis(180, Vec3::Right()),
        Quat::AngleAxis(-90, Vec3::Right()),
        Quat::AngleAxis(90, Vec3::Forward()),
        Quat::AngleAxis(-90, Vec3::Forward()),
    };
    return (up[k / 4 % 6] * Quat::AngleAxis(90.0f * static_cast<float>(k % 4), Vec3::Up())).Normalized();
}

// The pose a die starts a throw in: the launch point's, turned by a random
// one of the cube's 24 turns. The die fills the same space either way, so
// the throw plays out the same; only which face is where changes. A throw's
// pushes roll a die mostly about one axis, so a die that always started
// with the same face up came to rest on it far more often than on the
// others; with the turn drawn afresh every face is as likely as any other.
inline Quat LaunchRotation(Quat launchPoint, Random& rng) {
    return launchPoint * CubeTurn(rng.Range(0, 24));
}

// The four continuous forces of a throw, in this order, for the next step.
inline void LaunchDie(Rigidbody& body, int force, int upTorque, int rightTorque, float speed) {
    body.AddForce(Vec3::Right() * (static_cast<float>(force) * speed));
    body.AddForce(Vec3::Down() * (50 * speed));
    body.AddTorque(Vec3::Up() * ((speed * static_cast<float>(upTorque)) / 3));
    body.AddTorque(Vec3::Right() * ((speed * static_cast<float>(rightTorque)) / 5));
}

} // namespace velkoda::table
