#pragma once
// The 3D pass: every active MeshRenderer lit by the first active Light, seen
// through the main camera (perspective or orthographic), with a soft contact
// shadow under each small object (the dice) on the floor-like surface below
// it, so that height and depth read well even from straight above.
#include "platform/device/FrameHash.h"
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
    // `software`: the GL draws on the CPU, so shadows take a smaller map
    // and one filtered look-up a pixel instead of four.
    bool Init(bool es, bool software, std::string& error);
    // Gathers what the camera would show and adds it to `hash`: the camera,
    // the light and every visible mesh. Draw then draws what was gathered.
    // `now`: the world's unscaled seconds; a switch between the perspective
    // and the top view glides over kViewBlendSeconds instead of jumping.
    void Collect(World& world, Camera& camera, int width, int height, double now, FrameHash& hash);
    static constexpr double kViewBlendSeconds = 0.3;
    static constexpr double kReducedViewBlendSeconds = 0.06; // the player asked for less motion
    // A new scene: its camera takes its view at once.
    void ResetView() { blendCamera_ = nullptr; }
    // Draws into the bound framebuffer (already cleared).
    void Draw(TextureCache& textures);
    // Collect found meshes to draw.
    bool HasItems() const { return !opaque_.empty() || !blended_.empty(); }
    int LastDrawCalls() const { return drawCalls_; }
    // Times the light's depth map was drawn; it is kept while the casters,
    // the table and the light stay where they are (dice asleep).
    std::uint64_t ShadowMapsDrawn() const { return shadowMapsDrawn_; }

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
    static std::uint64_t ShadowKey(const std::vector<Item>& items, Vec3 lightDir);

    GlProgram lit_, shadow_;
    ShadowMap shadowMap_;
    bool shadowMapOk_ = false;
    int shadowTaps_ = 4;
    std::array<GpuMesh, 4> meshes_{}; // by MeshRenderer::Mesh
    unsigned sampler_ = 0, shadowVao_ = 0, shadowVbo_ = 0;
    std::vector<float> shadowVerts_;
    int drawCalls_ = 0;

    // What Collect gathered for Draw.
    std::vector<Item> opaque_, blended_;
    Mat4 viewProj_;
    Vec3 lightDir_, eye_, forward_;
    Color lightColor_;
    float ambient_ = 0;
    bool orthographic_ = false;
    // The shadow map in the texture now: what it shows, and whether it holds one.
    std::uint64_t shadowKey_ = 0;
    bool shadowValid_ = false, shadowMapped_ = false;
    std::uint64_t shadowMapsDrawn_ = 0;
    // The view switch in progress.
    const Camera* blendCamera_ = nullptr;
    bool blendToOrtho_ = false;
    double blendStart_ = -1e9;
};

} // namespace velkoda::gfx
