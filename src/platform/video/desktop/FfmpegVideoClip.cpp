/*
 * Decodes the video stream of a file into RGBA pictures, asked for by frame index. Open sets up
 * the demuxer, the decoder and the colour converter and learns the frame count, so it must succeed
 * before Frame can deliver. Frame decodes forward from where the decoder stands, or seeks back to
 * an earlier point first and decodes up to the target. The shared State carries that position in
 * nextIndex, which is corrected from the timestamps of the decoded frames.
 */
#include "platform/video/FfmpegVideoClip.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstring>

namespace velkoda {

namespace {
struct FormatCloser {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsFree {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};

// A seek is cheaper than decoding forward only when the target is further
// ahead than about one group of pictures.
constexpr long kDecodeAheadLimit = 48;
} // namespace

// Members are destroyed in reverse order, so the converter, packet, frame and decoder go before
// the container they were set up from.
struct FfmpegVideoClip::State {
    std::unique_ptr<AVFormatContext, FormatCloser> format;
    std::unique_ptr<AVCodecContext, CodecCloser> codec;
    std::unique_ptr<AVFrame, FrameFree> frame{av_frame_alloc()};
    std::unique_ptr<AVPacket, PacketFree> packet{av_packet_alloc()};
    std::unique_ptr<SwsContext, SwsFree> sws;
    int stream = -1;
    AVRational timeBase{1, 1};
    // Taken off each timestamp, so that the first frame has index 0 even in a stream that does not
    // start at time 0.
    std::int64_t startPts = 0;
    double fps = 0;
    long frameCount = 0;
    long nextIndex = 0; // the index of the frame the decoder gives next
    // Set when the decoder has nothing more to give; flushing comes earlier, when the file has
    // ended but the decoder may still hold frames. Rewind clears both.
    bool drained = false;
    bool flushing = false;

    // Turns a timestamp into a frame index. With a time base of 1/12800 and 25 frames a second,
    // 1536 ticks past the start are 0.12 s, which is frame 3. Rounding to the nearest absorbs
    // timestamps that a coarse time base has shifted a little. A frame without a timestamp counts
    // as the next in order.
    long IndexOf(const AVFrame& f) const {
        std::int64_t pts = f.best_effort_timestamp != AV_NOPTS_VALUE ? f.best_effort_timestamp : f.pts;
        if (pts == AV_NOPTS_VALUE) return nextIndex;
        double seconds = static_cast<double>(pts - startPts) * av_q2d(timeBase);
        return std::lround(seconds * fps);
    }

    // Decodes the next frame into `frame`; false at the end of the stream.
    bool DecodeNext() {
        if (drained) return false;
        for (;;) {
            int r = avcodec_receive_frame(codec.get(), frame.get());
            if (r == 0) return true;
            if (r != AVERROR(EAGAIN) || flushing) { // the end, or a broken stream
                drained = true;
                return false;
            }
            // The decoder wants input: one more packet of our stream, or the
            // flush at the end of the file.
            for (;;) {
                if (av_read_frame(format.get(), packet.get()) < 0) {
                    avcodec_send_packet(codec.get(), nullptr);
                    flushing = true;
                    break;
                }
                const bool ours = packet->stream_index == stream;
                // Packets of other streams, such as sound, are dropped and reading goes on until
                // the decoder has been fed.
                if (ours) avcodec_send_packet(codec.get(), packet.get());
                av_packet_unref(packet.get());
                if (ours) break;
            }
        }
    }

    // The backward flag lands at or before `pts`, on a point where decoding can begin. The decoder
    // must be flushed after the seek, or frames and references from the old position would mix
    // with the new ones.
    bool Rewind(std::int64_t pts) {
        if (av_seek_frame(format.get(), stream, pts, AVSEEK_FLAG_BACKWARD) < 0) return false;
        avcodec_flush_buffers(codec.get());
        drained = flushing = false;
        nextIndex = -1; // unknown until the next frame is decoded
        return true;
    }
};

FfmpegVideoClip::FfmpegVideoClip() : s_(std::make_unique<State>()) {}
FfmpegVideoClip::~FfmpegVideoClip() = default;

bool FfmpegVideoClip::Open(const std::string& path) {
    s_ = std::make_unique<State>();
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return false;
    s_->format.reset(raw);
    if (avformat_find_stream_info(raw, nullptr) < 0) return false;
    const AVCodec* decoder = nullptr;
    s_->stream = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (s_->stream < 0 || !decoder) return false;
    AVStream* st = raw->streams[s_->stream];
    s_->codec.reset(avcodec_alloc_context3(decoder));
    if (!s_->codec || avcodec_parameters_to_context(s_->codec.get(), st->codecpar) < 0) return false;
    if (avcodec_open2(s_->codec.get(), decoder, nullptr) < 0) return false;
    s_->timeBase = st->time_base;
    s_->startPts = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    // The average rate is preferred; the container's base rate stands in when no average is known.
    AVRational rate = st->avg_frame_rate.num ? st->avg_frame_rate : st->r_frame_rate;
    s_->fps = rate.num && rate.den ? av_q2d(rate) : 0;
    if (s_->fps <= 0) return false;
    const int w = s_->codec->width, h = s_->codec->height;
    if (w <= 0 || h <= 0) return false;
    s_->sws.reset(sws_getContext(w, h, s_->codec->pix_fmt, w, h, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr,
                                 nullptr, nullptr));
    if (!s_->sws) return false;

    s_->frameCount = static_cast<long>(st->nb_frames);
    if (s_->frameCount <= 0) {
        // WebM and Ogg do not say: count by decoding once, then start over.
        long n = 0;
        while (s_->DecodeNext())
            ++n;
        s_->frameCount = n;
        if (!s_->Rewind(s_->startPts)) return false;
    }
    // Both ways here leave the decoder before the first frame. Without this, the -1 from Rewind
    // would make the first Frame call seek again.
    s_->nextIndex = 0;
    return s_->frameCount > 0;
}

long FfmpegVideoClip::FrameCount() const {
    return s_->frameCount;
}
double FfmpegVideoClip::FrameRate() const {
    return s_->fps;
}
int FfmpegVideoClip::Width() const {
    return s_->codec ? s_->codec->width : 0;
}
int FfmpegVideoClip::Height() const {
    return s_->codec ? s_->codec->height : 0;
}

bool FfmpegVideoClip::Frame(long index, std::vector<unsigned char>& rgba) {
    State& s = *s_;
    if (!s.codec || index < 0 || index >= s.frameCount) return false;
    // Decoding only runs forward, so an earlier frame needs a seek, as does an unknown position.
    // With nextIndex 10, frame 9 seeks, frame 58 is reached by decoding, and frame 59 seeks.
    if (s.nextIndex < 0 || index < s.nextIndex || index > s.nextIndex + kDecodeAheadLimit) {
        // Rounded down so that the seek target is not past the wanted frame. Frame 30 at 25 frames
        // a second is 1.2 s, or 15360 ticks of 1/12800.
        auto pts = s.startPts + static_cast<std::int64_t>(
                                    std::floor(static_cast<double>(index) / s.fps / av_q2d(s.timeBase)));
        if (!s.Rewind(pts)) return false;
    }
    // After a seek the decoder may stand well before the target; the frames in between must be
    // decoded, since later ones build on them, but are not converted.
    for (;;) {
        if (!s.DecodeNext()) return false;
        long got = s.IndexOf(*s.frame);
        s.nextIndex = got + 1;
        if (got >= index) break; // a missing frame shows the next one that exists
    }
    const int w = s.codec->width, h = s.codec->height;
    rgba.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    std::uint8_t* dst[4] = {rgba.data(), nullptr, nullptr, nullptr};
    int stride[4] = {w * 4, 0, 0, 0};
    sws_scale(s.sws.get(), s.frame->data, s.frame->linesize, 0, h, dst, stride);
    av_frame_unref(s.frame.get());
    return true;
}

} // namespace velkoda
