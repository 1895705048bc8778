#pragma once
// The renderer's meshes, built on the CPU: a cube, a cube with rounded
// edges, the die (rounded, each side textured from its atlas cell) and a
// plane. All are centred on the origin with edge 1 (the plane lies in XZ,
// facing +Y); the object's transform scales them.
#include "platform/math/Math.h"

#include <cstdint>
#include <vector>

namespace velkoda::gfx {

struct MeshVertex {
    float px, py, pz;
    float nx, ny, nz;
    float u, v; // v from the top of the texture
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
};

class MeshBuilder {
  public:
    static constexpr float kDieEdgeRadius = 0.08f; // "slightly rounded"

    static MeshData Cube();
    static MeshData Plane();
    // `atlas`: each side takes its symbol's cell of the die atlas; otherwise
    // every side maps the whole texture.
    static MeshData RoundedCube(float radius, int edgeSegments, bool atlas);
    static MeshData Die() { return RoundedCube(kDieEdgeRadius, 4, true); }
};

} // namespace velkoda::gfx
