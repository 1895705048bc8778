#include "platform/device/Renderer.h"

#include "platform/engine/Log.h"
#include "platform/engine/Scene3D.h"
#include "platform/engine/World.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace velkoda::gfx {

namespace {
constexpr int kWantedSamples = 4;
constexpr Color kNoCamera = Color::Rgba(20, 24, 28);
} // namespace

Renderer::Renderer(const std::string& assetDir, bool es) : es_(es), textures_(assetDir), text_(assetDir) {}

Renderer::~Renderer() {
    FreeTargets();
}

bool Renderer::Init(std::string& error) {
    if (!scene_.Init(es_, error) || !ui_.Init(es_, error) || !video_.Init(es_, error)) return false;
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    samples_ = std::min(kWantedSamples, static_cast<int>(maxSamples));
    // VELKODA_MSAA=0 (or 2) trades smooth edges for speed on slow software GL.
    if (const char* env = std::getenv("VELKODA_MSAA")) samples_ = std::clamp(std::atoi(env), 0, samples_);
    return true;
}

bool Renderer::SpriteSize(const std::string& sprite, int& width, int& height) {
    const Texture& t = textures_.Get(sprite, TextureCache::Fallback::Placeholder);
    if (!t.loaded) return false;
    width = t.width;
    height = t.height;
    return true;
}

void Renderer::FreeTargets() {
    if (msFbo_) glDeleteFramebuffers(1, &msFbo_);
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    for (unsigned* rb : {&msColor_, &msDepth_, &color_, &depth_})
        if (*rb) glDeleteRenderbuffers(1, rb);
    msFbo_ = fbo_ = msColor_ = msDepth_ = color_ = depth_ = 0;
}

void Renderer::ResizeTargets(int width, int height) {
    if (width == width_ && height == height_ && fbo_) return;
    FreeTargets();
    width_ = width;
    height_ = height;
    auto makeTarget = [&](unsigned& fbo, unsigned& color, unsigned& depth, int samples) {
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
    };
    if (!makeTarget(fbo_, color_, depth_, 0))
        Log::Engine(LogLevel::Error, "renderer: the frame target is incomplete");
    if (samples_ > 1 && !makeTarget(msFbo_, msColor_, msDepth_, samples_)) {
        Log::Engine(LogLevel::Warning, "renderer: no multisampling");
        glDeleteFramebuffers(1, &msFbo_);
        msFbo_ = 0;
        samples_ = 0;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Renderer::Render(World& world, int width, int height, float pixelScale, double seconds) {
    if (width <= 0 || height <= 0) return;
    ResizeTargets(width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, msFbo_ ? msFbo_ : fbo_);
    glViewport(0, 0, width, height);
    Camera* camera = Camera::Main(world);
    Color bg = camera ? camera->background : kNoCamera;
    glClearColor(bg.r, bg.g, bg.b, 1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawCalls_ = 0;
    if (camera) {
        scene_.Draw(world, *camera, width, height, textures_);
        drawCalls_ += scene_.LastDrawCalls();
    }
    video_.Draw(world, width, height);
    drawCalls_ += video_.LastDrawCalls();
    drawList_.Build(world, *this, pixelScale, seconds);
    ui_.Draw(drawList_.Quads(), textures_, text_, width, height);
    drawCalls_ += ui_.LastDrawCalls();
    text_.EndFrame();

    if (msFbo_) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, msFbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

bool Renderer::ReadPixels(std::vector<unsigned char>& rgba, int& width, int& height) {
    if (!fbo_) return false;
    width = width_;
    height = height_;
    std::vector<unsigned char> up(static_cast<std::size_t>(width * height * 4));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, up.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    rgba.resize(up.size());
    const std::size_t row = static_cast<std::size_t>(width * 4);
    for (int y = 0; y < height; ++y)
        std::memcpy(&rgba[static_cast<std::size_t>(y) * row],
                    &up[static_cast<std::size_t>(height - 1 - y) * row], row);
    // What is on screen is opaque, whatever blending left in the alpha channel.
    for (std::size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 255;
    return true;
}

} // namespace velkoda::gfx
