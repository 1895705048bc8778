#include "platform/device/AudioPlayer.h"

#include "platform/engine/Log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

namespace velkoda::gfx {

namespace {
constexpr int kMixChannels = 16; // six dice knocking at once, clicks, and room to spare
}

AudioPlayer::AudioPlayer(std::string assetDir) : assetDir_(std::move(assetDir)) {}

AudioPlayer::~AudioPlayer() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    for (auto& [key, c] : clips_)
        if (c.chunk) Mix_FreeChunk(static_cast<Mix_Chunk*>(c.chunk));
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

namespace {
// The sound libraries below SDL (ALSA) write their own complaints straight
// to stderr when a machine has no sound card; the game says it in one line.
class QuietStderr {
  public:
    QuietStderr() {
        std::fflush(stderr);
        saved_ = dup(2);
        const int null = open("/dev/null", O_WRONLY);
        if (saved_ >= 0 && null >= 0) dup2(null, 2);
        if (null >= 0) close(null);
    }
    ~QuietStderr() {
        std::fflush(stderr);
        if (saved_ >= 0) dup2(saved_, 2), close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

  private:
    int saved_ = -1;
};
} // namespace

bool AudioPlayer::Open() {
    int opened = 0;
    {
        QuietStderr quiet;
        opened = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 ? 1 : 0;
        if (opened && Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) opened = -1;
    }
    if (opened == 0) {
        Log::Engine(LogLevel::Warning,
                    std::string("no audio (") + SDL_GetError() + "); the game runs silently");
        return false;
    }
    if (opened < 0) {
        Log::Engine(LogLevel::Warning,
                    std::string("no audio device (") + Mix_GetError() + "); the game runs silently");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_AllocateChannels(kMixChannels);
    int freq = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&freq, &format, &channels);
    channels_ = channels;
    s16_ = format == AUDIO_S16SYS;
    open_ = true;
    return true;
}

float AudioPlayer::HeadroomGain(const std::int16_t* samples, std::size_t count) {
    int peak = 0;
    for (std::size_t i = 0; i < count; ++i)
        peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    if (peak == 0) return 1;
    return std::min(1.0f, 32767.0f / (static_cast<float>(kLoudVoices) * static_cast<float>(peak)));
}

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

void* AudioPlayer::Chunk(const std::string& clip, int pitchStep) {
    auto key = std::make_pair(clip, pitchStep);
    if (auto it = clips_.find(key); it != clips_.end()) return it->second.chunk;
    Clip& entry = clips_[key];
    const int unity = static_cast<int>(std::lround(1 / kPitchStep));
    if (pitchStep == unity) {
        if (clip.find("..") == std::string::npos) entry.chunk = Mix_LoadWAV((assetDir_ + "/" + clip).c_str());
        if (!entry.chunk) Log::Engine(LogLevel::Warning, "sound " + clip + ": " + Mix_GetError());
        if (auto* c = static_cast<Mix_Chunk*>(entry.chunk); c && s16_)
            entry.gain = HeadroomGain(reinterpret_cast<const std::int16_t*>(c->abuf), c->alen / 2);
        return entry.chunk;
    }
    auto* base = static_cast<Mix_Chunk*>(Chunk(clip, unity));
    if (!base || !s16_)
        return base; // no resampling for other sample formats: the clip plays at its own pitch
    entry.gain = clips_[std::make_pair(clip, unity)].gain;
    const std::size_t frames = base->alen / (2 * static_cast<std::size_t>(channels_));
    entry.samples = Resample(reinterpret_cast<const std::int16_t*>(base->abuf), frames, channels_,
                             static_cast<float>(pitchStep) * kPitchStep);
    if (entry.samples.empty()) return nullptr;
    entry.chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(entry.samples.data()),
                                    static_cast<Uint32>(entry.samples.size() * sizeof(std::int16_t)));
    return entry.chunk;
}

void AudioPlayer::Play(const std::string& clip, float volume, float pitch) {
    if (!open_ || clip.empty() || volume <= 0) return;
    pitch = std::clamp(pitch, 0.25f, 4.0f);
    const auto key = std::make_pair(clip, static_cast<int>(std::lround(pitch / kPitchStep)));
    auto* chunk = static_cast<Mix_Chunk*>(Chunk(key.first, key.second));
    if (!chunk) return;
    const float gain = clips_[key].gain;
    int channel = Mix_GroupAvailable(-1);
    if (channel < 0) channel = Mix_GroupOldest(-1); // all busy: the oldest knock gives way
    if (channel < 0) return;
    Mix_Volume(channel, static_cast<int>(std::floor(std::clamp(volume, 0.0f, 1.0f) * gain * MIX_MAX_VOLUME)));
    Mix_PlayChannel(channel, chunk, 0);
}

} // namespace velkoda::gfx
