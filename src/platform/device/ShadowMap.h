#pragma once
// The light's depth map: the dice (and other casters) seen from the light,
// so the lit shader can darken what they hide from it. The map covers the
// table (the floor-like surfaces), straight along the light's direction.
#include "platform/device/GlProgram.h"
#include "platform/device/Mat4.h"

namespace velkoda::gfx {

class ShadowMap {
  public:
    ~ShadowMap();
    // `size`: the map's side in texels.
    bool Init(bool es, int size, std::string& error);
    int Size() const { return size_; }
    // Binds the depth target; casters are then drawn with DrawCaster. The
    // map covers a sphere of `radius` around `center`.
    void Begin(Vec3 lightDir, Vec3 center, float radius);
    void DrawCaster(const Mat4& model, unsigned vao, int indexCount);
    // Back to the framebuffer and viewport that were bound before Begin.
    void End();

    const Mat4& LightViewProj() const { return viewProj_; }
    unsigned Texture() const { return depth_; }

  private:
    GlProgram program_;
    unsigned fbo_ = 0, depth_ = 0;
    int size_ = 0;
    int previousFbo_ = 0, previousViewport_[4] = {};
    Mat4 viewProj_;
};

} // namespace velkoda::gfx
