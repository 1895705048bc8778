/*
 * Encodes RGBA pictures as mpeg4 and writes them into a container file. Open builds the container,
 * encoder, file and colour converter; AddFrame converts and encodes one picture; Finish flushes
 * the encoder, writes the trailer and closes the file. AddFrame and Finish refuse to run before
 * the header is written or after Finish. Both pass through Drain, which moves finished packets
 * from the encoder to the file.
 */
#include "platform/video/VideoEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace velkoda {

// The pointers start null and the freeing calls accept null, so the destructor can clean up after
// Open has failed at any step. The stream belongs to `format` and is freed with it.
struct VideoEncoder::State {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* sws = nullptr;
    std::int64_t next = 0;
    bool headerWritten = false;
    bool finished = false;

    ~State() {
        sws_freeContext(sws);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        if (format) {
            // Formats marked AVFMT_NOFILE do their own output, so only a file opened in Open is
            // closed here.
            if (format->pb && !(format->oformat->flags & AVFMT_NOFILE)) avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    // Sends `f` (null: flush) and writes every packet the encoder has ready.
    bool Drain(AVFrame* f) {
        if (avcodec_send_frame(codec, f) < 0) return false;
        for (;;) {
            int r = avcodec_receive_packet(codec, packet);
            // Neither is an error: EAGAIN means the encoder wants another picture, EOF that a
            // flush is complete.
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) return false;
            // The encoder counts in pictures, but the muxer may have chosen a finer time base when
            // the header was written. At 25 frames a second, picture 3 becomes 1536 in a base of
            // 1/12800.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            r = av_interleaved_write_frame(format, packet);
            av_packet_unref(packet);
            if (r < 0) return false;
        }
    }
};

VideoEncoder::VideoEncoder() = default;
VideoEncoder::~VideoEncoder() = default;

bool VideoEncoder::Open(const std::string& path, int width, int height, int fps, int bitRate,
                        int keyInterval) {
    s_ = std::make_unique<State>();
    error_.clear();
    auto fail = [this](const char* what) {
        error_ = what;
        return false;
    };
    // yuv420p keeps one colour sample for each 2 by 2 block, hence the even sides.
    if (width <= 0 || height <= 0 || width % 2 || height % 2 || fps <= 0)
        return fail("bad picture size or rate");
    if (avformat_alloc_output_context2(&s_->format, nullptr, nullptr, path.c_str()) < 0 || !s_->format)
        return fail("no container for that file name");
    const AVCodec* enc = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!enc) return fail("no mpeg4 encoder");
    s_->stream = avformat_new_stream(s_->format, nullptr);
    s_->codec = avcodec_alloc_context3(enc);
    if (!s_->stream || !s_->codec) return fail("out of memory");
    AVCodecContext* c = s_->codec;
    c->width = width;
    c->height = height;
    // One tick is one picture, which lets AddFrame use a plain counter as the timestamp.
    c->time_base = AVRational{1, fps};
    c->framerate = AVRational{fps, 1};
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->bit_rate = bitRate;
    c->gop_size = keyInterval;
    c->max_b_frames = 0; // frames come out in order: simple seeking
    // Such containers keep the codec's setup data in the file header. The flag must be set before
    // the encoder opens, and the parameters copied after, for that data to reach the stream.
    if (s_->format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(c, enc, nullptr) < 0) return fail("the encoder did not open");
    if (avcodec_parameters_from_context(s_->stream->codecpar, c) < 0) return fail("codec parameters");
    s_->stream->time_base = c->time_base;
    s_->stream->avg_frame_rate = c->framerate;
    if (!(s_->format->oformat->flags & AVFMT_NOFILE) &&
        avio_open(&s_->format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0)
        return fail("cannot write the file");
    if (avformat_write_header(s_->format, nullptr) < 0) return fail("cannot write the header");
    s_->headerWritten = true;
    s_->frame = av_frame_alloc();
    s_->packet = av_packet_alloc();
    if (!s_->frame || !s_->packet) return fail("out of memory");
    s_->frame->format = c->pix_fmt;
    s_->frame->width = width;
    s_->frame->height = height;
    if (av_frame_get_buffer(s_->frame, 0) < 0) return fail("out of memory");
    s_->sws = sws_getContext(width, height, AV_PIX_FMT_RGBA, width, height, AV_PIX_FMT_YUV420P, SWS_BICUBIC,
                             nullptr, nullptr, nullptr);
    if (!s_->sws) return fail("no colour converter");
    return true;
}

bool VideoEncoder::AddFrame(const std::vector<unsigned char>& rgba) {
    if (!s_ || !s_->headerWritten || s_->finished) return false;
    AVCodecContext* c = s_->codec;
    if (rgba.size() != static_cast<std::size_t>(c->width) * static_cast<std::size_t>(c->height) * 4) {
        error_ = "picture of the wrong size";
        return false;
    }
    // The encoder may still hold a reference to the last picture's buffer; this gives the frame a
    // buffer of its own in that case, so the earlier picture is not overwritten.
    if (av_frame_make_writable(s_->frame) < 0) return false;
    const std::uint8_t* src[4] = {rgba.data(), nullptr, nullptr, nullptr};
    int stride[4] = {c->width * 4, 0, 0, 0};
    sws_scale(s_->sws, src, stride, 0, c->height, s_->frame->data, s_->frame->linesize);
    // Counts from 0, so at 25 frames a second the picture numbered 50 is shown at 2 s.
    s_->frame->pts = s_->next++;
    if (!s_->Drain(s_->frame)) {
        error_ = "encoding failed";
        return false;
    }
    return true;
}

bool VideoEncoder::Finish() {
    if (!s_ || !s_->headerWritten || s_->finished) return false;
    s_->finished = true;
    bool ok = s_->Drain(nullptr);
    // The trailer call stands first, so it is made even when the flush has failed; either failure
    // makes the result false.
    ok = av_write_trailer(s_->format) == 0 && ok;
    if (!ok) error_ = "finishing the file failed";
    s_.reset(); // closes the file
    return ok;
}

} // namespace velkoda
