#pragma once
// Sound through SDL2_mixer: short clips by asset name, each call with its
// own volume and pitch (pitch by resampling the clip once per pitch step).
// The sounds playing at once share the headroom: when their peaks together
// would pass full scale, all of them are turned down alike, so six dice
// knocking at once never clip. Without an audio device everything still
// runs, silently.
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
    static std::vector<std::int16_t> Resample(const std::int16_t* samples, std::size_t frames, int channels,
                                              float pitch);
    // Pitches are cached in steps of this size.
    static constexpr float kPitchStep = 0.02f;

    // The volumes (0 to 1) at which sounds of these peaks (0 to 1 of full
    // scale) play together: as asked while their peaks sum to at most
    // `ceiling`, else all scaled alike so that they sum to it.
    static std::vector<float> ShareHeadroom(const std::vector<float>& volumes,
                                            const std::vector<float>& peaks, float ceiling);

  private:
    struct Clip {
        void* chunk = nullptr;             // Mix_Chunk*
        std::vector<std::int16_t> samples; // owned data of a resampled chunk
        float peak = 1;                    // the loudest sample, 0 to 1 of full scale
        bool measured = false;
    };
    struct Voice {
        const void* chunk = nullptr; // what the channel was last given
        float volume = 0;            // the volume it plays at now
        float peak = 0;
    };
    Clip* Find(const std::string& clip, int pitchStep);
    void* Chunk(const std::string& clip, int pitchStep); // Mix_Chunk*, null when missing

    std::string assetDir_;
    bool open_ = false;
    int channels_ = 2;
    bool s16_ = false;
    std::map<std::pair<std::string, int>, Clip> clips_;
    std::vector<Voice> voices_; // one per mixer channel
};

} // namespace velkoda::gfx
