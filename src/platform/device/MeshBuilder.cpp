#include "platform/device/MeshBuilder.h"

#include "platform/device/DieFaces.h"

#include <algorithm>
#include <cmath>

namespace velkoda::gfx {

namespace {

// One side of the unit cube as a grid; `coords` are the grid lines along
// the side's right and up axes, from -0.5 to 0.5.
void AddSide(MeshData& mesh, const DieFace& face, const std::vector<float>& coords, float radius,
             bool atlas) {
    const Vec3 n = face.normal, up = face.up, right = Cross(n, up);
    const auto first = static_cast<std::uint32_t>(mesh.vertices.size());
    const int count = static_cast<int>(coords.size());
    const float inner = 0.5f - radius;
    float u0 = 0, v0 = 0;
    if (atlas) AtlasCell(face.value, u0, v0);
    for (int j = 0; j < count; ++j)
        for (int i = 0; i < count; ++i) {
            const float a = coords[static_cast<std::size_t>(i)], b = coords[static_cast<std::size_t>(j)];
            Vec3 p = n * 0.5f + right * a + up * b;
            // Pull the point onto the rounded box: the nearest point of the
            // inner box plus `radius` along the way out.
            Vec3 core{std::clamp(p.x, -inner, inner), std::clamp(p.y, -inner, inner),
                      std::clamp(p.z, -inner, inner)};
            Vec3 out = p - core;
            Vec3 normal = out.SqrMagnitude() > 1e-12f ? out.Normalized() : n;
            Vec3 pos = radius > 0 ? core + normal * radius : p;
            float s = a + 0.5f, t = b + 0.5f; // t grows upwards on the side
            float u = atlas ? u0 + s / kAtlasColumns : s;
            float v = atlas ? v0 + (1 - t) / kAtlasRows : 1 - t;
            mesh.vertices.push_back({pos.x, pos.y, pos.z, normal.x, normal.y, normal.z, u, v});
        }
    for (int j = 0; j + 1 < count; ++j)
        for (int i = 0; i + 1 < count; ++i) {
            auto at = [&](int x, int y) { return first + static_cast<std::uint32_t>(y * count + x); };
            mesh.indices.insert(mesh.indices.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j),
                                                     at(i + 1, j + 1), at(i, j + 1)});
        }
}

std::vector<float> GridLines(float radius, int segments) {
    if (radius <= 0 || segments <= 0) return {-0.5f, 0.5f};
    std::vector<float> c;
    // Half of each rounded edge belongs to this side: grid lines at even
    // steps of the normal's angle (0 to 45 degrees), one span across the flat.
    auto line = [&](int k) {
        float ang = 0.78539816f * static_cast<float>(k) / static_cast<float>(segments);
        return (0.5f - radius) + radius * std::tan(ang);
    };
    for (int k = segments; k >= 0; --k)
        c.push_back(-line(k));
    for (int k = 0; k <= segments; ++k)
        c.push_back(line(k));
    return c;
}

} // namespace

MeshData MeshBuilder::Cube() {
    return RoundedCube(0, 0, false);
}

MeshData MeshBuilder::RoundedCube(float radius, int edgeSegments, bool atlas) {
    MeshData mesh;
    const auto coords = GridLines(radius, edgeSegments);
    for (const DieFace& f : kDieFaces)
        AddSide(mesh, f, coords, radius, atlas);
    return mesh;
}

MeshData MeshBuilder::Plane() {
    MeshData mesh;
    mesh.vertices = {{-0.5f, 0, -0.5f, 0, 1, 0, 0, 1},
                     {0.5f, 0, -0.5f, 0, 1, 0, 1, 1},
                     {0.5f, 0, 0.5f, 0, 1, 0, 1, 0},
                     {-0.5f, 0, 0.5f, 0, 1, 0, 0, 0}};
    mesh.indices = {0, 1, 2, 0, 2, 3};
    return mesh;
}

} // namespace velkoda::gfx
