#pragma once
// The 3D pass: every active MeshRenderer lit by the first active Light, seen
// through the main camera (perspective or orthographic), with a soft contact
// shadow under each small object (the dice) on the floor-like surface below
// it, so that height and depth read well even from straight above.
#include "platform/device/GlProgram.h"
#include "platform/device/Mat4.h"
#include "platform/device/ShadowMap.h"

#include <array>
#include <vector>

namespace velkoda {
class World;
class Camera;
class MeshRenderer;
} // namespace velkoda

namespace velkoda::gfx {

class TextureCache;
struct MeshData;

class SceneRenderer {
  public:
    ~SceneRenderer();
    bool Init(bool es, std::string& error);
    // Draws into the bound framebuffer (already cleared). False when the
    // world has no camera.
    bool Draw(World& world, Camera& camera, int width, int height, TextureCache& textures);
    int LastDrawCalls() const { return drawCalls_; }

  private:
    struct GpuMesh {
        unsigned vao = 0, vbo = 0, ibo = 0;
        int count = 0;
    };
    struct Item {
        const MeshRenderer* mesh;
        Mat4 model;
        std::array<float, 9> normal;
        Vec3 center, half; // world-space box around it
        Vec3 scale;
        Quat rotation;
    };
    GpuMesh Upload(const MeshData& data);
    void DrawItem(const Item& item, TextureCache& textures);
    // The soft shadows on the floor: the one right under each small caster,
    // and (without a shadow map) the one cast along the light.
    void DrawShadows(const std::vector<Item>& items, Vec3 lightDir, const Mat4& viewProj, bool castBlobs);
    bool RenderShadowMap(const std::vector<Item>& items, Vec3 lightDir);
    static bool IsReceiver(const Item& item);

    GlProgram lit_, shadow_;
    ShadowMap shadowMap_;
    bool shadowMapOk_ = false;
    std::array<GpuMesh, 4> meshes_{}; // by MeshRenderer::Mesh
    unsigned sampler_ = 0, shadowVao_ = 0, shadowVbo_ = 0;
    std::vector<float> shadowVerts_;
    int drawCalls_ = 0;
};

} // namespace velkoda::gfx
