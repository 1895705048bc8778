#pragma once
// The tutorial clip's story, frame by frame: the table in perspective, a
// throw by tapping, the switch to the top view and back, a throw by shaking
// the phone, and for online play the symbol choice and the other player's
// throw, each with its caption. Everything is drawn from the baked assets.
#include "ClipPainter.h"

#include <array>
#include <memory>
#include <string>

namespace velkoda::bake {

class ClipStory {
  public:
    static constexpr int kWidth = 640, kHeight = 360, kFps = 24;
    static constexpr double kSeconds = 45;

    // `assetDir` holds the baked pictures; `fontPath` is the caption font.
    ClipStory(const std::string& assetDir, const std::string& fontPath);
    ~ClipStory();

    int FrameCount() const { return static_cast<int>(kSeconds * kFps); }
    // Frame `index` at the clip's size, as RGBA.
    std::vector<std::uint8_t> Render(int index);

  private:
    struct Assets;
    std::unique_ptr<Assets> a_;
};

} // namespace velkoda::bake
