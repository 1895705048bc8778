#include "platform/device/Renderer.h"

#include "platform/engine/Log.h"
#include "platform/engine/Scene3D.h"
#include "platform/engine/StartupTrace.h"
#include "platform/engine/World.h"
#include "platform/video/VideoPlayer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace velkoda::gfx {

namespace {
constexpr int kWantedSamples = 4;
constexpr Color kNoCamera = Color::Rgba(20, 24, 28);
// Measured on the `seconds` given to Render, not on the world's clock that times the fade.
constexpr double kStillRedrawSeconds = 2.0;

// Software GL draws every sample on the CPU: there, multisampling costs
// more than the rest of the frame.
bool IsSoftwareGl() {
    // The name is null when no context is current; that counts as hardware.
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!name) return false;
    const std::string_view r = name;
    for (std::string_view soft : {"llvmpipe", "softpipe", "SwiftShader", "Software Rasterizer", "swrast"})
        if (r.find(soft) != std::string_view::npos) return true;
    return false;
}
} // namespace

Renderer::Renderer(const std::string& assetDir, bool es) : es_(es), textures_(assetDir), text_(assetDir) {}

Renderer::~Renderer() {
    // The GL context must still be current here, and for members destroyed afterwards, such as
    // scene_, which delete their own GL objects.
    FreeTargets();
}

bool Renderer::Init(std::string& error) {
    const bool software = IsSoftwareGl();
    software_ = software;
    startup_trace::Mark("gl-query");
    // The UI shader is all the splash needs; the 3D scene's and the clip's
    // are built after the first frame (or for the first frame that shows them).
    if (!ui_.Init(es_, error)) return false;
    startup_trace::Mark("ui-shader");
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // A GL that offers 8 samples gives 4, one that offers 2 gives 2, and software GL gives 0.
    samples_ = software ? 0 : std::min(kWantedSamples, static_cast<int>(maxSamples));
    // VELKODA_MSAA=0 (or 2, 4) overrides the choice, up to what the GL offers.
    if (const char* env = std::getenv("VELKODA_MSAA"))
        samples_ = std::clamp(std::atoi(env), 0, static_cast<int>(maxSamples));
    // One sample smooths nothing but would still cost the offscreen pass, so samples_ ends up as 0
    // or at least 2. VELKODA_MSAA=1, or text that atoi reads as 0, therefore turns multisampling
    // off.
    if (samples_ < 2) samples_ = 0;
    return true;
}

// sceneTried_ is set before the attempt, so a failed build is reported once and not repeated every
// frame. sceneReady_ needs both builds: if the scene's fails, the clip's is not tried and neither
// is drawn.
void Renderer::FinishStartup() {
    if (sceneTried_) return;
    sceneTried_ = true;
    std::string error;
    sceneReady_ = scene_.Init(es_, software_, error) && video_.Init(es_, error);
    if (!sceneReady_) Log::Engine(LogLevel::Error, "renderer: " + error + "; only the UI is drawn");
    startup_trace::Mark("scene-shaders");
}

// Gives the UI layout a sprite's pixel size. On false, `width` and `height` are left as the caller
// set them.
bool Renderer::SpriteSize(const std::string& sprite, int& width, int& height) {
    const Texture& t = textures_.Get(sprite, TextureCache::Fallback::Placeholder);
    if (!t.loaded) return false;
    width = t.width;
    height = t.height;
    return true;
}

namespace {
// A framebuffer of a colour and a depth renderbuffer of `samples` (0: none).
bool MakeTarget(unsigned& fbo, unsigned& color, unsigned& depth, int width, int height, int samples) {
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glGenRenderbuffers(1, &color);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// Copies the colour of framebuffer `from` (w × h) onto `to` (tw × th): a
// resolve, a plain copy or, at another size, a stretch.
void CopyColor(unsigned from, int w, int h, unsigned to, int tw, int th, GLenum filter) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    glBlitFramebuffer(0, 0, w, h, 0, 0, tw, th, GL_COLOR_BUFFER_BIT, filter);
}

void FreeTarget(unsigned& fbo, unsigned& color, unsigned& depth) {
    if (fbo) glDeleteFramebuffers(1, &fbo);
    for (unsigned* rb : {&color, &depth})
        if (*rb) glDeleteRenderbuffers(1, rb);
    fbo = color = depth = 0;
}
} // namespace

void Renderer::FreeTargets() {
    FreeTarget(msFbo_, msColor_, msDepth_);
    FreeTarget(fbo_, color_, depth_);
    FreeTarget(sceneMsFbo_, sceneMsColor_, sceneMsDepth_);
    FreeTarget(sceneFbo_, sceneColor_, sceneDepth_);
    width_ = height_ = sceneWidth_ = sceneHeight_ = 0;
}

bool Renderer::ResizeTargets(int width, int height, bool multisampled) {
    if (width == width_ && height == height_ && fbo_ && (msFbo_ || !multisampled)) return true;
    FreeTarget(msFbo_, msColor_, msDepth_);
    FreeTarget(fbo_, color_, depth_);
    width_ = width;
    height_ = height;
    bool ok = MakeTarget(fbo_, color_, depth_, width, height, 0);
    if (!ok) Log::Engine(LogLevel::Error, "renderer: the frame target is incomplete");
    if (multisampled && !MakeTarget(msFbo_, msColor_, msDepth_, width, height, samples_)) {
        Log::Engine(LogLevel::Warning, "renderer: no multisampling");
        glDeleteFramebuffers(1, &msFbo_);
        msFbo_ = 0;
        samples_ = 0;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return ok;
}

std::uint64_t Renderer::Prepare(World& world, int width, int height, float pixelScale, double seconds) {
    FrameHash hash;
    hash.Add(width), hash.Add(height), hash.Add(pixelScale);
    // The screen's pixels per CSS pixel, for the 3D scene's resolution.
    if (world.CanvasScale() > 0) scale_.SetPixelRatio(pixelScale / world.CanvasScale());
    hash.Add(scale_.Fraction());
    camera_ = Camera::Main(world);
    hash.Add(camera_ != nullptr);
    const double now = world.Time().UnscaledSeconds();
    if (world.ActiveSceneName() != sceneName_) {
        // Each scene fades in from black, but the first one: the window
        // opens on it (the splash), with nothing before it to fade from.
        sceneStart_ = sceneName_.empty() && framesDrawn_ == 0 ? now - 2 * kSceneFadeSeconds : now;
        sceneName_ = world.ActiveSceneName();
        scene_.ResetView();
    }
    // Less motion, when the player asked for it: the fade is over at once.
    const double fadeSeconds = world.ReducedMotion() ? kReducedSceneFadeSeconds : kSceneFadeSeconds;
    fade_ = static_cast<float>(std::clamp(1 - (now - sceneStart_) / fadeSeconds, 0.0, 1.0));
    hash.Add(fade_);
    if (!sceneTried_ && (world.FindObjectOfType<MeshRenderer>() || world.FindObjectOfType<VideoPlayer>()))
        FinishStartup();
    if (camera_ && sceneReady_) scene_.Collect(world, *camera_, width, height, now, hash);
    if (sceneReady_) VideoLayer::Hash(world, hash);
    drawList_.Build(world, *this, pixelScale, seconds);
    hash.Add(textures_.Generation()); // a streamed picture has come in place of its fallback
    for (const UiQuad& q : drawList_.Quads()) {
        hash.Add(q.rect), hash.Add(q.u0), hash.Add(q.v0), hash.Add(q.u1), hash.Add(q.v1), hash.Add(q.color);
        hash.Add(q.radius), hash.Add(q.soft), hash.Add(q.desaturate);
        hash.Add(static_cast<int>(q.texture.kind)), hash.Add(q.texture.key), hash.Add(q.texture.px);
        hash.Add(q.texture.bold);
    }
    return hash.Value();
}

void Renderer::DrawScene(int width, int height) {
    glViewport(0, 0, width, height);
    Color bg = camera_ ? camera_->background : kNoCamera;
    glClearColor(bg.r, bg.g, bg.b, 1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (camera_ && sceneReady_) {
        scene_.Draw(textures_);
        drawCalls_ += scene_.LastDrawCalls();
    }
}

void Renderer::DrawOverlay(World& world, int width, int height) {
    glViewport(0, 0, width, height);
    if (sceneReady_) {
        video_.Draw(world, width, height);
        drawCalls_ += video_.LastDrawCalls();
    }
    if (fade_ > 0) {
        // The scene fading in: black over everything, lighter each frame.
        std::vector<UiQuad> quads = drawList_.Quads();
        UiQuad veil;
        veil.rect = {0, 0, static_cast<float>(width), static_cast<float>(height)};
        veil.color = {0, 0, 0, fade_};
        quads.push_back(veil);
        ui_.Draw(quads, textures_, text_, width, height);
    } else {
        ui_.Draw(drawList_.Quads(), textures_, text_, width, height);
    }
    drawCalls_ += ui_.LastDrawCalls();
    text_.EndFrame();
}

void Renderer::DrawPrepared(World& world, int width, int height) {
    drawCalls_ = 0;
    DrawScene(width, height);
    DrawOverlay(world, width, height);
}

bool Renderer::DrawScaledScene(int width, int height) {
    const float f = scale_.Fraction();
    const int sw = std::max(1, static_cast<int>(std::lround(static_cast<float>(width) * f)));
    const int sh = std::max(1, static_cast<int>(std::lround(static_cast<float>(height) * f)));
    if (sw != sceneWidth_ || sh != sceneHeight_ || !sceneFbo_) {
        FreeTarget(sceneMsFbo_, sceneMsColor_, sceneMsDepth_);
        FreeTarget(sceneFbo_, sceneColor_, sceneDepth_);
        sceneWidth_ = sw;
        sceneHeight_ = sh;
        if (!MakeTarget(sceneFbo_, sceneColor_, sceneDepth_, sw, sh, 0) ||
            (samples_ > 1 && !MakeTarget(sceneMsFbo_, sceneMsColor_, sceneMsDepth_, sw, sh, samples_))) {
            Log::Engine(LogLevel::Warning,
                        "renderer: no target for the scaled scene; drawing it at full size");
            FreeTarget(sceneMsFbo_, sceneMsColor_, sceneMsDepth_);
            FreeTarget(sceneFbo_, sceneColor_, sceneDepth_);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            return false;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, sceneMsFbo_ ? sceneMsFbo_ : sceneFbo_);
    DrawScene(sw, sh);
    if (sceneMsFbo_) CopyColor(sceneMsFbo_, sw, sh, sceneFbo_, sw, sh, GL_NEAREST);
    CopyColor(sceneFbo_, sw, sh, 0, width, height, GL_LINEAR); // stretched over the window, filtered
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
}

bool Renderer::Render(World& world, int width, int height, float pixelScale, double seconds) {
    if (width <= 0 || height <= 0) return false;
    if (framesDrawn_ == 0) startup_trace::Mark("world-frame"); // the world's first frame, before drawing
    const std::uint64_t hash = Prepare(world, width, height, pixelScale, seconds);
    if (framesDrawn_ == 0) startup_trace::Mark("frame-prepared");
    // A still screen is redrawn now and then all the same, in case the
    // window system lost what it showed.
    if (drawnValid_ && hash == drawnHash_ && seconds - drawnSeconds_ < kStillRedrawSeconds) {
        drewLast_ = false;
        return false;
    }
    drawCalls_ = 0;
    if (scale_.Fraction() < 0.999f && camera_ && sceneReady_ && scene_.HasItems() &&
        DrawScaledScene(width, height)) {
        DrawOverlay(world, width, height); // the UI sharp, at every pixel
    } else if (samples_ > 1 && ResizeTargets(width, height, true) && msFbo_) {
        glBindFramebuffer(GL_FRAMEBUFFER, msFbo_);
        DrawPrepared(world, width, height);
        // Resolve, then copy to the window (the window's format may differ
        // from the target's, which a resolving copy does not allow).
        CopyColor(msFbo_, width, height, fbo_, width, height, GL_NEAREST);
        CopyColor(fbo_, width, height, 0, width, height, GL_NEAREST);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        DrawPrepared(world, width, height);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (framesDrawn_ == 0) startup_trace::Mark("frame-drawn");
    scale_.FrameDrawn(seconds, drewLast_);
    drewLast_ = true;
    drawnHash_ = hash;
    drawnSeconds_ = seconds;
    drawnValid_ = true;
    ++framesDrawn_;
    return true;
}

bool Renderer::Capture(World& world, int width, int height, float pixelScale, double seconds,
                       std::vector<unsigned char>& rgba) {
    if (width <= 0 || height <= 0) return false;
    if (samples_ > 1 && msFbo_ && width == width_ && height == height_ && drawnValid_ &&
        Prepare(world, width, height, pixelScale, seconds) == drawnHash_)
        return ReadTarget(rgba); // the resolved frame on screen
    if (!ResizeTargets(width, height, samples_ > 1)) return false;
    Prepare(world, width, height, pixelScale, seconds);
    glBindFramebuffer(GL_FRAMEBUFFER, msFbo_ ? msFbo_ : fbo_);
    DrawPrepared(world, width, height);
    if (msFbo_) CopyColor(msFbo_, width, height, fbo_, width, height, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return ReadTarget(rgba);
}

// Reads fbo_ at the size ResizeTargets last gave it, and fails when there is no target.
bool Renderer::ReadTarget(std::vector<unsigned char>& rgba) {
    if (!fbo_) return false;
    const int width = width_, height = height_;
    std::vector<unsigned char> up(static_cast<std::size_t>(width * height * 4));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, up.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    rgba.resize(up.size());
    const std::size_t row = static_cast<std::size_t>(width * 4);
    // GL returns the bottom row first, so rows are copied in reverse: with height 3, output row 0
    // comes from row 2.
    for (int y = 0; y < height; ++y)
        std::memcpy(&rgba[static_cast<std::size_t>(y) * row],
                    &up[static_cast<std::size_t>(height - 1 - y) * row], row);
    // What is on screen is opaque, whatever blending left in the alpha channel.
    for (std::size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 255;
    return true;
}

} // namespace velkoda::gfx
