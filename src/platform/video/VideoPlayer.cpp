#include "platform/video/VideoPlayer.h"

#include "platform/engine/World.h"
#include "platform/video/VideoClipFactory.h"

#include <algorithm>
#include <cmath>

namespace velkoda {

VideoPlayer::VideoPlayer(const VideoPlayer& o)
    : Behaviour<VideoPlayer>(o), url(o.url), playOnEnable(o.playOnEnable), isLooping(o.isLooping) {}

bool VideoPlayer::Prepare() {
    if (clip_) return true;
    if (triedOpen_) return false;
    triedOpen_ = true;
    auto clip = NewVideoClip();
    if (url.empty() || !clip || !clip->Open(url)) return false; // no decoder: nothing is shown
    clip_ = std::move(clip);
    Show(frame_);
    return true;
}

long VideoPlayer::FrameCount() const {
    return clip_ ? clip_->FrameCount() : 0;
}
double VideoPlayer::FrameRate() const {
    return clip_ ? clip_->FrameRate() : 0;
}
int VideoPlayer::Width() const {
    return clip_ ? clip_->Width() : 0;
}
int VideoPlayer::Height() const {
    return clip_ ? clip_->Height() : 0;
}

void VideoPlayer::SetEnabled(bool on) {
    const bool was = enabled;
    enabled = on;
    if (!on) {
        playing_ = false; // a switched-off player does not run on in the dark
    } else if (!was && playOnEnable) {
        Play();
    }
}

void VideoPlayer::Play() {
    if (!Prepare()) return;
    // Play after a clip that does not loop ran out starts it again.
    if (finished_) {
        finished_ = false;
        frame_ = 0;
        clock_ = 0;
        Show(0);
    }
    playing_ = true;
}

void VideoPlayer::Pause() {
    playing_ = false;
}

void VideoPlayer::Stop() {
    playing_ = false;
    finished_ = false;
    frame_ = 0;
    clock_ = 0;
    if (clip_) Show(0);
}

void VideoPlayer::SetFrame(long frame) {
    if (!Prepare()) return;
    finished_ = false;
    frame_ = std::clamp(frame, 0L, FrameCount() - 1);
    clock_ = static_cast<double>(frame_) / FrameRate();
    Show(frame_);
}

void VideoPlayer::Show(long frame) {
    if (!clip_ || frame == shown_) return;
    if (clip_->Frame(frame, pixels_)) {
        shown_ = frame;
        ++serial_;
    }
}

void VideoPlayer::Start() {
    Prepare();
}

void VideoPlayer::Update() {
    if (!playing_ || !clip_) return;
    clock_ += GetWorld().Time().DeltaTime();
    // A frame is shown from its own start time: the clock, not the frame
    // loop, decides which frame is due.
    long due = static_cast<long>(std::floor(clock_ * FrameRate() + 1e-6));
    const long count = FrameCount();
    if (due >= count) {
        if (isLooping) {
            clock_ = std::fmod(clock_, static_cast<double>(count) / FrameRate());
            due = static_cast<long>(std::floor(clock_ * FrameRate() + 1e-6));
        } else {
            due = count - 1;
            playing_ = false;
            finished_ = true;
        }
    }
    frame_ = due;
    Show(frame_);
}

} // namespace velkoda
