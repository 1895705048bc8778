#pragma once
// What the throw controllers of every table share: the in-place shuffle of
// their value arrays and the one-step push that launches a die.
#include "platform/engine/Random.h"
#include "platform/engine/Rigidbody.h"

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

// The four continuous forces of a throw, in this order, for the next step.
inline void LaunchDie(Rigidbody& body, int force, int upTorque, int rightTorque, float speed) {
    body.AddForce(Vec3::Right() * (static_cast<float>(force) * speed));
    body.AddForce(Vec3::Down() * (50 * speed));
    body.AddTorque(Vec3::Up() * ((speed * static_cast<float>(upTorque)) / 3));
    body.AddTorque(Vec3::Right() * ((speed * static_cast<float>(rightTorque)) / 5));
}

} // namespace velkoda::table
