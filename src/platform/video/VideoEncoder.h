#pragma once
// Writes RGBA pictures as a video file with libavcodec: mpeg4 in the
// container the file name's extension names (.mp4, .avi, .mkv), yuv420p.
// The bake tool makes the tutorial clip with it; tests make small clips of
// known frames with it.
#include <memory>
#include <string>
#include <vector>

namespace velkoda {

class VideoEncoder {
  public:
    VideoEncoder();
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // Width and height must be even. `keyInterval` frames per group.
    bool Open(const std::string& path, int width, int height, int fps, int bitRate = 1'500'000,
              int keyInterval = 12);
    // One picture of Width*Height*4 bytes, top row first.
    bool AddFrame(const std::vector<unsigned char>& rgba);
    // Flushes the encoder and writes the trailer. False if anything failed.
    bool Finish();
    const std::string& Error() const { return error_; }

  private:
    struct State;
    std::unique_ptr<State> s_;
    std::string error_;
};

} // namespace velkoda
