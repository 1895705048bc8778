/*
 * Tells what a resting die leans on from the poses alone. A height test comes first; then points
 * along the die's edges are held against the wall planes, and the edges of both cubes against each
 * other for the remaining dice. All dice are taken as cubes of one size.
 */
#include "RestContact.h"

#include <algorithm>
#include <cmath>

namespace velkoda::bench {

namespace {

// Points along the twelve edges of a cube (corners included) in world space.
template <class F> void ForEdgePoints(const physics::Pose& p, float half, F&& visit) {
    constexpr int kSteps = 6;
    for (int axis = 0; axis < 3; ++axis)
        for (int a = -1; a <= 1; a += 2)
            for (int b = -1; b <= 1; b += 2)
                for (int s = 0; s <= kSteps; ++s) {
                    // Runs from -half to +half in seven points: s = 0, 3 and 6 give -half, 0 and
                    // +half.
                    const float t = half * (2.0f * static_cast<float>(s) / kSteps - 1.0f);
                    const float u = half * static_cast<float>(a), v = half * static_cast<float>(b);
                    const Vec3 local = axis == 0 ? Vec3{t, u, v} : axis == 1 ? Vec3{u, t, v} : Vec3{u, v, t};
                    visit(p.position + p.rotation * local);
                }
}

bool Inside(const physics::Pose& box, float half, Vec3 point) {
    const Vec3 l = box.rotation.Inverse() * (point - box.position);
    return std::fabs(l.x) <= half && std::fabs(l.y) <= half && std::fabs(l.z) <= half;
}

bool Touching(const physics::Pose& a, const physics::Pose& b, float half, float gap) {
    if ((a.position - b.position).Magnitude() > 2 * half * std::sqrt(3.0f) + gap) return false;
    bool hit = false;
    ForEdgePoints(a, half, [&](Vec3 q) { hit = hit || Inside(b, half + gap, q); });
    // Both ways are needed: when a corner of b meets the middle of a face of a, the edge points of
    // a can all lie outside b.
    ForEdgePoints(b, half, [&](Vec3 q) { hit = hit || Inside(a, half + gap, q); });
    return hit;
}

} // namespace

// Height decides first, even when the die also touches a wall. RestCheck uses the same 0.57 for
// its full push, so the two must change together.
RestContact ClassifyRest(const physics::Pose& die, std::span<const physics::Pose> others, float half,
                         float halfX, float halfZ, float gap) {
    // A die lying on another has its origin a whole die up.
    if (die.position.y > 0.57f) return RestContact::OnDie;
    bool wall = false;
    ForEdgePoints(die, half, [&](Vec3 q) {
        wall = wall || std::fabs(q.x) >= halfX - gap || std::fabs(q.z) >= halfZ - gap;
    });
    const bool otherDie = std::any_of(others.begin(), others.end(),
                                      [&](const physics::Pose& o) { return Touching(die, o, half, gap); });
    if (wall && otherDie) return RestContact::WallAndDie;
    if (wall) return RestContact::Wall;
    if (otherDie) return RestContact::Die;
    return RestContact::Nothing;
}

} // namespace velkoda::bench
