#pragma once
// A video clip decoded with FFmpeg's libraries (libavformat, libavcodec,
// libswscale). No FFmpeg header comes through here: everything of FFmpeg
// stays in the .cpp file.
//
// Implements: opening a file, the frame count (from the container, else by
// decoding the whole stream once), the frame rate, the picture size, and any
// frame as RGBA, sequentially or by seeking to the key frame before it.
// Not implemented: audio (the tutorial clip has none), hardware decoding.
#include "platform/engine/Device.h"

#include <memory>
#include <string>
#include <vector>

namespace velkoda {

class FfmpegVideoClip final : public VideoClip {
  public:
    FfmpegVideoClip();
    ~FfmpegVideoClip() override;
    FfmpegVideoClip(const FfmpegVideoClip&) = delete;
    FfmpegVideoClip& operator=(const FfmpegVideoClip&) = delete;

    bool Open(const std::string& path) override;
    long FrameCount() const override;
    double FrameRate() const override;
    int Width() const override;
    int Height() const override;
    bool Frame(long index, std::vector<unsigned char>& rgba) override;

  private:
    struct State;
    std::unique_ptr<State> s_;
};

} // namespace velkoda
