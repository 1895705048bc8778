#pragma once
// Sound through SDL2_mixer: short clips by asset name, each call with its
// own volume and pitch (pitch by resampling the clip once per pitch step).
// Without an audio device everything still runs, silently.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace velkoda::gfx {

class AudioPlayer {
  public:
    explicit AudioPlayer(std::string assetDir);
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    bool Open(); // false: no audio device; Play does nothing then
    bool IsOpen() const { return open_; }
    void Play(const std::string& clip, float volume, float pitch);

    // Interleaved 16-bit frames played `pitch` times faster (linear
    // interpolation): pitch 2 is an octave up and half as long.
    // Sounds that can play at once at full volume (the six dice landing
    // together) and still never clip.
    static constexpr int kLoudVoices = 6;
    // The gain that gives `samples` the headroom for kLoudVoices of them
    // summed: at most 1, never louder than the clip as made.
    static float HeadroomGain(const std::int16_t* samples, std::size_t count);
    static std::vector<std::int16_t> Resample(const std::int16_t* samples, std::size_t frames, int channels,
                                              float pitch);
    // Pitches are cached in steps of this size.
    static constexpr float kPitchStep = 0.02f;

  private:
    struct Clip {
        void* chunk = nullptr;             // Mix_Chunk*
        float gain = 1;                    // the headroom gain of the clip
        std::vector<std::int16_t> samples; // owned data of a resampled chunk
    };
    void* Chunk(const std::string& clip, int pitchStep); // Mix_Chunk*, null when missing

    std::string assetDir_;
    bool open_ = false;
    int channels_ = 2;
    bool s16_ = false;
    std::map<std::pair<std::string, int>, Clip> clips_;
};

} // namespace velkoda::gfx
