#pragma once
// The video player component: plays a clip file on game time at the clip's
// frame rate (a time scale of 0 holds the picture), and exposes the current
// frame's RGBA pixels for the renderer, which draws them full-screen
// (letterboxed) while the player's object is active and the player enabled.
//
// Enabling and disabling go through SetEnabled, so that a player switched on
// can start by itself when `playOnEnable` is set. A clip that cannot be
// opened leaves the player empty: frame count 0, nothing to draw, silent;
// Failed() says so, for the screen to tell the player.
#include "platform/engine/Component.h"
#include "platform/engine/Device.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velkoda {

class VideoPlayer : public Behaviour<VideoPlayer> {
  public:
    std::string url;           // the clip file
    bool playOnEnable = false; // starts playing whenever it is switched on
    bool isLooping = false;

    VideoPlayer() = default;
    VideoPlayer(const VideoPlayer& o);

    void SetEnabled(bool on);
    bool IsEnabled() const { return enabled; }

    void Play();
    void Pause();
    // Stops playing and goes back to the first frame.
    void Stop();
    bool IsPlaying() const { return playing_; }

    // The frame shown now, counted from 0.
    long Frame() const { return frame_; }
    // 0 until the clip is open (or when it cannot be opened).
    long FrameCount() const;
    double FrameRate() const;
    // Seeks to `frame` (clamped to the clip); playing or paused stays so.
    void SetFrame(long frame);
    bool IsPrepared() const { return clip_ != nullptr; }
    // The clip cannot be shown here: it did not open, or its decoder gave up
    // on it. Nothing will be drawn.
    bool Failed() const { return (triedOpen_ && !clip_) || (clip_ && clip_->Failed()); }

    // The picture of the current frame, for the renderer.
    const std::vector<unsigned char>& Pixels() const { return pixels_; }
    int Width() const;
    int Height() const;
    // Grows by one whenever Pixels() holds a new picture.
    std::uint64_t FrameSerial() const { return serial_; }

    void Start() override;
    void Update() override;

  private:
    bool Prepare();
    void Show(long frame);

    std::unique_ptr<VideoClip> clip_;
    bool triedOpen_ = false;
    bool playing_ = false;
    bool finished_ = false; // ran out (not looping); Play starts again
    long frame_ = 0;
    long shown_ = -1;  // the frame whose picture Pixels() holds
    double clock_ = 0; // seconds into the clip
    std::vector<unsigned char> pixels_;
    std::uint64_t serial_ = 0;
};

} // namespace velkoda
