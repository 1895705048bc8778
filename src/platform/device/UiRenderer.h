#pragma once
// Draws a UiDrawList with one shader: rounded, anti-aliased rectangles
// (soft ones are the shadows), pictures and text, batched until the
// texture changes.
#include "platform/device/GlProgram.h"
#include "platform/device/UiDrawList.h"

#include <vector>

namespace velkoda::gfx {

class TextCache;
class TextureCache;

class UiRenderer {
  public:
    ~UiRenderer();
    bool Init(bool es, std::string& error);
    void Draw(const std::vector<UiQuad>& quads, TextureCache& textures, TextCache& text, int width,
              int height);
    int LastDrawCalls() const { return drawCalls_; }

  private:
    GlProgram program_;
    unsigned vao_ = 0, vbo_ = 0, mipSampler_ = 0, flatSampler_ = 0;
    std::vector<float> vertices_;
    int drawCalls_ = 0;
};

} // namespace velkoda::gfx
