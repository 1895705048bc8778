#pragma once
// One frame of the window: the 3D scene, then the UI on top. A frame is
// drawn only when it would look different from the one on screen (a
// fingerprint of everything drawn), so a still screen costs next to nothing.
// With multisampling the frame goes through an offscreen target and is
// resolved; without (software GL) it is drawn straight into the window.
// On a screen of more than one pixel per CSS pixel the 3D scene is drawn at
// the resolution its frame times allow (SceneScale: at most two pixels per
// CSS pixel) into a target of its own, stretched onto the window, and the
// UI drawn over it at every pixel the screen has.
#include "platform/device/SceneRenderer.h"
#include "platform/device/SceneScale.h"
#include "platform/device/TextCache.h"
#include "platform/device/TextureCache.h"
#include "platform/device/UiDrawList.h"
#include "platform/device/UiRenderer.h"
#include "platform/device/VideoLayer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velkoda {
class World;
class Camera;
} // namespace velkoda

namespace velkoda::gfx {

class Renderer : private UiMetrics {
  public:
    Renderer(const std::string& assetDir, bool es);
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    bool Init(std::string& error);
    // Builds what the first frame did not need (the 3D scene's and the
    // clip's shaders); once, after the first frame is on screen. A frame
    // with meshes or a clip builds them itself when they are not there yet.
    void FinishStartup();
    // `pixelScale`: drawable pixels per canvas unit. True when a frame was
    // drawn (and must be shown); false when the screen already shows it.
    bool Render(World& world, int width, int height, float pixelScale, double seconds);
    // The next Render draws whatever it finds (the window was uncovered or resized).
    void Invalidate() { drawnValid_ = false; }
    // The frame `world` shows now, RGBA rows top first, drawn offscreen.
    bool Capture(World& world, int width, int height, float pixelScale, double seconds,
                 std::vector<unsigned char>& rgba);
    int LastDrawCalls() const { return drawCalls_; }
    std::uint64_t FramesDrawn() const { return framesDrawn_; }
    std::uint64_t ShadowMapsDrawn() const { return scene_.ShadowMapsDrawn(); }
    int Samples() const { return samples_; }
    // The 3D scene's pixels per CSS pixel now (see SceneScale).
    float SceneScaleNow() const { return scale_.Scale(); }
    static constexpr double kSceneFadeSeconds = 0.25;
    static constexpr double kReducedSceneFadeSeconds = 0.05;

  private:
    bool SpriteSize(const std::string& sprite, int& width, int& height) override;
    float TextWidth(const std::string& text, int px, bool bold) override {
        return text_.Width(text, px, bold);
    }
    float LineHeight(int px, bool bold) override { return text_.LineHeight(px, bold); }
    // Gathers the frame and returns its fingerprint.
    std::uint64_t Prepare(World& world, int width, int height, float pixelScale, double seconds);
    void DrawPrepared(World& world, int width, int height);
    // The 3D scene into the bound framebuffer, cleared first to the camera's background.
    void DrawScene(int width, int height);
    // The clip, the UI and the fade over what is drawn.
    void DrawOverlay(World& world, int width, int height);
    // The scene at `scale_`'s fraction of the window's pixels, stretched onto the window.
    bool DrawScaledScene(int width, int height);
    bool ResizeTargets(int width, int height, bool multisampled);
    bool ReadTarget(std::vector<unsigned char>& rgba);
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
    // The scaled 3D scene's targets (multisampled, and resolved).
    SceneScale scale_;
    int sceneWidth_ = 0, sceneHeight_ = 0;
    unsigned sceneMsFbo_ = 0, sceneMsColor_ = 0, sceneMsDepth_ = 0, sceneFbo_ = 0, sceneColor_ = 0,
             sceneDepth_ = 0;
    bool drewLast_ = false; // the last Render drew a frame (the next one's interval is a frame time)
    int drawCalls_ = 0;
    Camera* camera_ = nullptr;
    std::uint64_t framesDrawn_ = 0, drawnHash_ = 0;
    double drawnSeconds_ = 0;
    // Each scene fades in from black over kSceneFadeSeconds.
    std::string sceneName_;
    double sceneStart_ = -1e9;
    float fade_ = 0;
    bool drawnValid_ = false;
    bool software_ = false;
    bool sceneTried_ = false, sceneReady_ = false;
};

} // namespace velkoda::gfx
