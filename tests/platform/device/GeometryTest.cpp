// Camera matrices and the die mesh, without a window.
#include "platform/device/DieFaces.h"
#include "platform/device/Mat4.h"
#include "platform/device/MeshBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace velkoda::gfx {
namespace {

TEST(Camera, PerspectiveSeesAlongPlusZWithPlusXOnTheRight) {
    // A camera at the origin looking along +Z (the engine's camera axis).
    Mat4 vp = Perspective(62, 0.5625f, 0.3f, 100) * View({0, 0, 0}, Quat::Identity());
    Vec3 ahead = vp.TransformPoint({0, 0, 10});
    EXPECT_NEAR(ahead.x, 0, 1e-5);
    EXPECT_NEAR(ahead.y, 0, 1e-5);
    EXPECT_GT(ahead.z, -1);
    EXPECT_LT(ahead.z, 1);
    EXPECT_GT(vp.TransformPoint({1, 0, 10}).x, 0) << "+X must be on the right";
    EXPECT_GT(vp.TransformPoint({0, 1, 10}).y, 0) << "+Y must be up";
    // The top edge of a 62 degree vertical view.
    float edge = 10 * std::tan(31 * 3.14159265f / 180);
    EXPECT_NEAR(vp.TransformPoint({0, edge, 10}).y, 1, 1e-4);
    EXPECT_NEAR(vp.TransformPoint({0, 0, 0.3f}).z, -1, 1e-4);
    EXPECT_NEAR(vp.TransformPoint({0, 0, 100}).z, 1, 1e-4);
}

TEST(Camera, TopViewLooksDownWithPlusZUpOnScreen) {
    // The top view: above the table, turned 90 degrees about X.
    Quat down = Quat::Euler(90, 0, 0);
    Mat4 vp = Orthographic(4, 0.5f, 0.3f, 100) * View({0, 10, 0}, down);
    EXPECT_NEAR(vp.TransformPoint({0, 0, 4}).y, 1, 1e-4);
    EXPECT_NEAR(vp.TransformPoint({2, 0, 0}).x, 1, 1e-4);
    Vec3 nearer = vp.TransformPoint({0, 1, 0}), farther = vp.TransformPoint({0, 0, 0});
    EXPECT_LT(nearer.z, farther.z);
}

TEST(DieMesh, EachSideShowsItsOwnAtlasCellTheRightWayUp) {
    std::set<int> values;
    for (const DieFace& f : kDieFaces) {
        values.insert(f.value);
        // Opposite sides sum to seven.
        for (const DieFace& g : kDieFaces)
            if (Dot(f.normal, g.normal) < -0.5f) {
                EXPECT_EQ(f.value + g.value, 7);
            }
    }
    EXPECT_EQ(values.size(), 6u);
    EXPECT_EQ(kDieFaces[0].value, 1);
    EXPECT_EQ(kDieFaces[0].normal, Vec3(0, 1, 0));

    MeshData die = MeshBuilder::Die();
    for (const DieFace& f : kDieFaces) {
        float u0 = 0, v0 = 0;
        AtlasCell(f.value, u0, v0);
        // The vertices of the flat middle of this side.
        const MeshVertex* low = nullptr; // lowest on the picture
        const MeshVertex* high = nullptr;
        int flat = 0;
        for (const MeshVertex& v : die.vertices) {
            Vec3 n{v.nx, v.ny, v.nz}, p{v.px, v.py, v.pz};
            if (Dot(n, f.normal) < 0.999f) continue;
            ++flat;
            EXPECT_GE(v.u, u0 - 1e-5f);
            EXPECT_LE(v.u, u0 + 1.0f / 3 + 1e-5f);
            EXPECT_GE(v.v, v0 - 1e-5f);
            EXPECT_LE(v.v, v0 + 0.5f + 1e-5f);
            float h = Dot(p, f.up);
            if (!low || h < Dot(Vec3{low->px, low->py, low->pz}, f.up)) low = &v;
            if (!high || h > Dot(Vec3{high->px, high->py, high->pz}, f.up)) high = &v;
        }
        ASSERT_GT(flat, 0) << "side " << f.value;
        // The picture's top (smaller v: images are stored top row first) is on the up side.
        EXPECT_LT(high->v, low->v) << "side " << f.value;
    }
}

TEST(DieMesh, EdgesAreRoundedInsideTheUnitCube) {
    MeshData die = MeshBuilder::Die();
    float maxCorner = 0;
    for (const MeshVertex& v : die.vertices) {
        for (float c : {v.px, v.py, v.pz})
            EXPECT_LE(std::abs(c), 0.5f + 1e-5f);
        maxCorner = std::max(maxCorner, std::sqrt(v.px * v.px + v.py * v.py + v.pz * v.pz));
        EXPECT_NEAR(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz, 1, 1e-4);
    }
    // A sharp cube's corner is sqrt(3)/2 = 0.866 from the centre.
    EXPECT_LT(maxCorner, 0.86f);
    EXPECT_GT(maxCorner, 0.80f);
    for (std::uint32_t i : die.indices)
        EXPECT_LT(i, die.vertices.size());
}

} // namespace
} // namespace velkoda::gfx
