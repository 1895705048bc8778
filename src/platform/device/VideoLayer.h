#pragma once
// The picture of the scene's video player, drawn over the 3D scene and under
// the UI: the whole target, letterboxed to the clip's aspect. The frame's
// pixels are uploaded only when the player shows a new one.
#include "platform/device/FrameHash.h"
#include "platform/device/GlProgram.h"

#include <cstdint>
#include <string>

namespace velkoda {
class World;
class VideoPlayer;
} // namespace velkoda

namespace velkoda::gfx {

class VideoLayer {
  public:
    VideoLayer() = default;
    ~VideoLayer();
    VideoLayer(const VideoLayer&) = delete;
    VideoLayer& operator=(const VideoLayer&) = delete;

    bool Init(bool es, std::string& error);
    // Nothing when no active, enabled player has a picture.
    void Draw(World& world, int width, int height);
    // Which picture Draw would show.
    static void Hash(World& world, FrameHash& hash);
    int LastDrawCalls() const { return drawCalls_; }

  private:
    GlProgram program_;
    unsigned vao_ = 0, vbo_ = 0, texture_ = 0;
    int textureW_ = 0, textureH_ = 0;
    const VideoPlayer* uploadedFrom_ = nullptr;
    std::uint64_t uploadedSerial_ = 0;
    int drawCalls_ = 0;
};

} // namespace velkoda::gfx
