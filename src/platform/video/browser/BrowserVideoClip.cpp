// The browser's video clip: the browser's own decoder (a <video> element of
// the page's video bridge, video-bridge.js) instead of FFmpeg. The staged
// build carries the clip re-encoded for browsers (VP9 WebM and an H.264 MP4
// twin, the bridge takes the one the browser plays) with its frame count,
// rate and size in the page's asset list, so they are known at once.
//
// Implements: open by the game's asset path, frame count, rate, size, a
// frame's RGBA, and failure (no format the browser plays, a file it cannot
// load or decode). The browser decodes at its own pace: a frame asked for is
// the picture the element shows at that time (it plays along while frames
// are asked for in order and seeks when the time jumps), so a frame may come
// a little late, never wrong for long. Not implemented: exact seeking to
// any frame on a paused clip (the first frame shown after a seek may be a
// neighbour's).
#include "platform/video/VideoClipFactory.h"

#include <emscripten.h>

namespace velkoda {

namespace {

// clang-format off
EM_JS(int, velkoda_video_open, (const char* path), {
    return Module.velkodaVideo ? Module.velkodaVideo.open(UTF8ToString(path)) : -1;
});
EM_JS(double, velkoda_video_info, (int id, int what), {
    return Module.velkodaVideo.info(id, what);
});
EM_JS(int, velkoda_video_frame, (int id, double seconds, unsigned char* out, int bytes), {
    var px = Module.velkodaVideo.frame(id, seconds);
    if (!px || px.length !== bytes) return 0;
    HEAPU8.set(px, out);
    return 1;
});
EM_JS(int, velkoda_video_failed, (int id), {
    return Module.velkodaVideo.failed(id);
});
EM_JS(void, velkoda_video_close, (int id), {
    if (Module.velkodaVideo) Module.velkodaVideo.close(id);
});
// clang-format on

class BrowserVideoClip final : public VideoClip {
  public:
    ~BrowserVideoClip() override {
        if (id_ >= 0) velkoda_video_close(id_);
    }
    bool Open(const std::string& path) override {
        id_ = velkoda_video_open(path.c_str());
        if (id_ < 0) return false;
        frames_ = static_cast<long>(velkoda_video_info(id_, 0));
        rate_ = velkoda_video_info(id_, 1);
        width_ = static_cast<int>(velkoda_video_info(id_, 2));
        height_ = static_cast<int>(velkoda_video_info(id_, 3));
        return frames_ > 0 && rate_ > 0 && width_ > 0 && height_ > 0;
    }
    long FrameCount() const override { return frames_; }
    double FrameRate() const override { return rate_; }
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    bool Failed() const override { return id_ >= 0 && velkoda_video_failed(id_) != 0; }
    bool Frame(long index, std::vector<unsigned char>& rgba) override {
        if (id_ < 0 || index < 0 || index >= frames_) return false;
        const int bytes = width_ * height_ * 4;
        rgba.resize(static_cast<std::size_t>(bytes));
        // The middle of the frame's time, so rounding never lands on its neighbour.
        return velkoda_video_frame(id_, (static_cast<double>(index) + 0.5) / rate_, rgba.data(), bytes) != 0;
    }

  private:
    int id_ = -1;
    long frames_ = 0;
    double rate_ = 0;
    int width_ = 0, height_ = 0;
};

} // namespace

std::unique_ptr<VideoClip> NewVideoClip() {
    return std::make_unique<BrowserVideoClip>();
}

} // namespace velkoda
