#pragma once
// One frame of the window: the 3D scene, then the UI on top. Frames are
// drawn into an offscreen, multisampled target and resolved, so edges are
// smooth and a screenshot can read the last frame after it was shown.
#include "platform/device/SceneRenderer.h"
#include "platform/device/TextCache.h"
#include "platform/device/TextureCache.h"
#include "platform/device/UiDrawList.h"
#include "platform/device/UiRenderer.h"
#include "platform/device/VideoLayer.h"

#include <memory>
#include <string>
#include <vector>

namespace velkoda {
class World;
}

namespace velkoda::gfx {

class Renderer : private UiMetrics {
  public:
    Renderer(const std::string& assetDir, bool es);
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    bool Init(std::string& error);
    // `pixelScale`: drawable pixels per canvas unit.
    void Render(World& world, int width, int height, float pixelScale, double seconds);
    // The last frame, RGBA rows top first.
    bool ReadPixels(std::vector<unsigned char>& rgba, int& width, int& height);
    int LastDrawCalls() const { return drawCalls_; }

  private:
    bool SpriteSize(const std::string& sprite, int& width, int& height) override;
    float TextWidth(const std::string& text, int px, bool bold) override {
        return text_.Width(text, px, bold);
    }
    float LineHeight(int px, bool bold) override { return text_.LineHeight(px, bold); }
    void ResizeTargets(int width, int height);
    void FreeTargets();

    bool es_;
    TextureCache textures_;
    TextCache text_;
    SceneRenderer scene_;
    UiRenderer ui_;
    VideoLayer video_;
    UiDrawList drawList_;
    int samples_ = 0, width_ = 0, height_ = 0;
    unsigned msFbo_ = 0, msColor_ = 0, msDepth_ = 0, fbo_ = 0, color_ = 0, depth_ = 0;
    int drawCalls_ = 0;
};

} // namespace velkoda::gfx
