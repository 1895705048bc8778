/*
 * Plays short clips through SDL_mixer and keeps their summed peaks under a ceiling. Open must
 * succeed first, since it starts the device and records the sample format that the rest depends
 * on. Play rounds the pitch to a step, gets the clip from a cache filled on first use, picks a
 * channel and lowers the running sounds as needed before starting the new one. The cached clips
 * stay in memory until the destructor, because channels play straight from them.
 */
#include "platform/device/AudioPlayer.h"

#include "platform/device/QuietStderr.h"
#include "platform/engine/Log.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

namespace velkoda::gfx {

namespace {
constexpr int kMixChannels = 16; // six dice knocking at once, clicks, and room to spare
// What the sounds playing at once may reach together, of full scale.
constexpr float kCeiling = 0.97f;
} // namespace

AudioPlayer::AudioPlayer(std::string assetDir) : assetDir_(std::move(assetDir)) {}

AudioPlayer::~AudioPlayer() {
    if (!open_) return;
    // Channels must stop before their chunks are freed, and the chunks must go before the mixer
    // closes. Sample data of resampled clips belongs to the map entries and outlives this body.
    Mix_HaltChannel(-1);
    for (auto& [key, c] : clips_)
        if (c.chunk) Mix_FreeChunk(static_cast<Mix_Chunk*>(c.chunk));
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioPlayer::Open() {
    // Without a sound card the sound library prints many lines of its own;
    // the one line below says it instead.
    int started = 0, opened = 0;
    {
        QuietStderr quiet;
        started = SDL_InitSubSystem(SDL_INIT_AUDIO);
        if (started == 0) opened = Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024);
    }
    if (started != 0) {
        Log::Engine(LogLevel::Warning,
                    std::string("no audio (") + SDL_GetError() + "); the game runs silently");
        return false;
    }
    if (opened != 0) {
        Log::Engine(LogLevel::Warning,
                    std::string("no audio device (") + Mix_GetError() + "); the game runs silently");
        // Undone here because the destructor does nothing unless open_ was set.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_AllocateChannels(kMixChannels);
    int freq = 0, channels = 0;
    Uint16 format = 0;
    // Later code goes by the format the mixer reports, not by the one requested above.
    Mix_QuerySpec(&freq, &format, &channels);
    channels_ = channels;
    s16_ = format == AUDIO_S16SYS;
    open_ = true;
    return true;
}

// Walks the output frames and blends the two source frames around each read position. At pitch
// 1.25, 1000 frames become 800, and output frame 3 reads position 3.75: a quarter of frame 3 and
// three quarters of frame 4. Input without frames or channels, or a pitch of zero or less, gives
// an empty result.
std::vector<std::int16_t> AudioPlayer::Resample(const std::int16_t* samples, std::size_t frames, int channels,
                                                float pitch) {
    std::vector<std::int16_t> out;
    if (frames == 0 || channels <= 0 || pitch <= 0) return out;
    const auto ch = static_cast<std::size_t>(channels);
    const auto outFrames = static_cast<std::size_t>(static_cast<double>(frames) / pitch);
    out.resize(outFrames * ch);
    for (std::size_t i = 0; i < outFrames; ++i) {
        double at = static_cast<double>(i) * pitch;
        auto i0 = static_cast<std::size_t>(at);
        // At the end there is no next frame, so the last one is blended with itself.
        std::size_t i1 = std::min(i0 + 1, frames - 1);
        i0 = std::min(i0, frames - 1);
        double t = at - std::floor(at);
        for (std::size_t c = 0; c < ch; ++c) {
            double v = samples[i0 * ch + c] * (1 - t) + samples[i1 * ch + c] * t;
            out[i * ch + c] = static_cast<std::int16_t>(std::lround(std::clamp(v, -32768.0, 32767.0)));
        }
    }
    return out;
}

// Adds the peaks as if they all fell on the same instant, the worst case. Two sounds at volume 1
// with peaks of 0.97 sum to 1.94; under a ceiling of 0.97 both drop to 0.5.
std::vector<float> AudioPlayer::ShareHeadroom(const std::vector<float>& volumes,
                                              const std::vector<float>& peaks, float ceiling) {
    float sum = 0;
    for (std::size_t i = 0; i < volumes.size() && i < peaks.size(); ++i)
        sum += volumes[i] * peaks[i];
    std::vector<float> out = volumes;
    if (sum > ceiling)
        for (float& v : out)
            v *= ceiling / sum;
    return out;
}

namespace {
float PeakOf(const Mix_Chunk* c) {
    if (!c) return 0;
    const auto* s = reinterpret_cast<const std::int16_t*>(c->abuf);
    int peak = 0;
    // alen counts bytes, two per sample. Widening to int first matters for -32768, whose absolute
    // value doesn't fit in 16 bits.
    for (Uint32 i = 0; i < c->alen / 2; ++i)
        peak = std::max(peak, std::abs(static_cast<int>(s[i])));
    return static_cast<float>(peak) / 32768.0f;
}
} // namespace

AudioPlayer::Clip* AudioPlayer::Find(const std::string& clip, int pitchStep) {
    void* chunk = Chunk(clip, pitchStep);
    if (!chunk) return nullptr;
    // Chunk has already made this entry, so the lookup adds nothing new. The peak is measured once
    // per clip and pitch step.
    Clip& c = clips_[std::make_pair(clip, pitchStep)];
    if (!c.measured) {
        // Another sample format than 16 bits counts as reaching full scale.
        c.peak = s16_ ? PeakOf(static_cast<const Mix_Chunk*>(chunk)) : 1.0f;
        c.measured = true;
    }
    return &c;
}

void* AudioPlayer::Chunk(const std::string& clip, int pitchStep) {
    auto key = std::make_pair(clip, pitchStep);
    if (auto it = clips_.find(key); it != clips_.end()) return it->second.chunk;
    // The entry exists before loading starts, so a missing file is tried and logged once and
    // afterwards found as null. The reference stays valid when the recursive call below adds the
    // base clip, because std::map doesn't move its elements.
    Clip& entry = clips_[key];
    // The step that stands for normal pitch: 1 / 0.02 = 50. Step 75 is then pitch 1.5.
    const int unity = static_cast<int>(std::lround(1 / kPitchStep));
    if (pitchStep == unity) {
        if (clip.find("..") == std::string::npos) entry.chunk = Mix_LoadWAV((assetDir_ + "/" + clip).c_str());
        if (!entry.chunk) Log::Engine(LogLevel::Warning, "sound " + clip + ": " + Mix_GetError());
        return entry.chunk;
    }
    auto* base = static_cast<Mix_Chunk*>(Chunk(clip, unity));
    if (!base || !s16_)
        return base; // no resampling for other sample formats: the clip plays at its own pitch
    const std::size_t frames = base->alen / (2 * static_cast<std::size_t>(channels_));
    entry.samples = Resample(reinterpret_cast<const std::int16_t*>(base->abuf), frames, channels_,
                             static_cast<float>(pitchStep) * kPitchStep);
    if (entry.samples.empty()) return nullptr;
    // The mixer doesn't copy this buffer, so entry.samples must not change or go away while the
    // chunk exists.
    entry.chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(entry.samples.data()),
                                    static_cast<Uint32>(entry.samples.size() * sizeof(std::int16_t)));
    return entry.chunk;
}

void AudioPlayer::Play(const std::string& clip, float volume, float pitch) {
    if (!open_ || clip.empty() || volume <= 0) return;
    pitch = std::clamp(pitch, 0.25f, 4.0f);
    // Rounding limits how many versions of a clip are cached: 1.405 / 0.02 is 70.25, so step 70 is
    // used and the clip plays at 1.4.
    Clip* entry = Find(clip, static_cast<int>(std::lround(pitch / kPitchStep)));
    if (!entry) return;
    auto* chunk = static_cast<Mix_Chunk*>(entry->chunk);
    int channel = Mix_GroupAvailable(-1);
    if (channel < 0) channel = Mix_GroupOldest(-1); // all busy: the oldest knock gives way
    if (channel < 0) return;
    // Passing -1 only asks for the current number of channels.
    voices_.resize(static_cast<std::size_t>(Mix_AllocateChannels(-1)));
    if (static_cast<std::size_t>(channel) >= voices_.size()) return;

    // The new sound and the ones still playing share the headroom.
    std::vector<int> playing;
    std::vector<float> volumes, peaks;
    for (int c = 0; c < static_cast<int>(voices_.size()); ++c) {
        // Skips the channel about to be reused, silent channels, and those playing a chunk other
        // than the one noted here, whose stored volume and peak would be out of date.
        if (c == channel || !Mix_Playing(c) || Mix_GetChunk(c) != voices_[static_cast<std::size_t>(c)].chunk)
            continue;
        playing.push_back(c);
        volumes.push_back(voices_[static_cast<std::size_t>(c)].volume);
        peaks.push_back(voices_[static_cast<std::size_t>(c)].peak);
    }
    volumes.push_back(std::clamp(volume, 0.0f, 1.0f));
    peaks.push_back(entry->peak);
    const std::vector<float> shared = ShareHeadroom(volumes, peaks, kCeiling);
    // Down before the new sound starts: whenever the mixer runs in between,
    // the sum stays below full scale.
    for (std::size_t i = 0; i < playing.size(); ++i) {
        Voice& v = voices_[static_cast<std::size_t>(playing[i])];
        // Running sounds are only ever turned down. The lowered volume is stored, so the next call
        // starts from it and a sound doesn't get louder again when others end.
        if (shared[i] < v.volume) {
            v.volume = shared[i];
            Mix_Volume(playing[i], static_cast<int>(std::floor(v.volume * MIX_MAX_VOLUME)));
        }
    }
    Voice& v = voices_[static_cast<std::size_t>(channel)];
    v = {chunk, shared.back(), entry->peak};
    // Rounding down keeps the sound within its share: 0.7 of 128 is 89.6, set as 89.
    Mix_Volume(channel, static_cast<int>(std::floor(v.volume * MIX_MAX_VOLUME)));
    Mix_PlayChannel(channel, chunk, 0);
}

} // namespace velkoda::gfx
