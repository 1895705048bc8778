#include "platform/device/AudioPlayer.h"
#include "platform/device/DeviceInput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace velkoda::gfx {
namespace {

// What the game's shake detector sees: the change from the resting value.
float JoltSize(Vec3 a) {
    return (a - DeviceInput::kRest).SqrMagnitude();
}

TEST(DeviceInput, RestsAtMinusZAndAJoltLastsOneSample) {
    DeviceInput in;
    EXPECT_EQ(in.Sample(), DeviceInput::kRest);
    in.Jolt();
    EXPECT_GT(JoltSize(in.Sample()), 4 * 1.5f) << "well above the detector's threshold of 4";
    EXPECT_EQ(in.Sample(), DeviceInput::kRest);
}

TEST(DeviceInput, PhoneSensorIsInUnitsOfGravityFaceUpAtMinusZ) {
    DeviceInput in;
    const float lyingFaceUp[3] = {0, 0, 9.80665f};
    in.SetSensor(lyingFaceUp);
    Vec3 a = in.Sample();
    EXPECT_NEAR(a.x, 0, 1e-6);
    EXPECT_NEAR(a.z, -1, 1e-6);
}

TEST(DeviceInput, AQuickMouseShakeIsAJoltButSlowOrSmallMovesAreNot) {
    struct Case {
        const char* what;
        float stroke;
        std::uint32_t msPerStroke;
        bool shake;
    };
    for (const Case& c : {Case{"quick wide strokes", 80, 60, true}, Case{"slow strokes", 80, 400, false},
                          Case{"jitter", 10, 30, false}}) {
        DeviceInput in;
        std::uint32_t t = 1000;
        float x = 300;
        bool jolted = false;
        for (int stroke = 0; stroke < 5; ++stroke) {
            float dir = stroke % 2 ? -1.0f : 1.0f;
            for (int step = 0; step < 4; ++step) {
                x += dir * c.stroke / 4;
                t += c.msPerStroke / 4;
                in.MouseMoved(x, t);
                jolted = jolted || JoltSize(in.Sample()) > 4;
            }
        }
        EXPECT_EQ(jolted, c.shake) << c.what;
    }
}

TEST(AudioPlayer, ResamplingChangesLengthByPitchAndKeepsChannelsApart) {
    // Stereo: left rises, right stays at -100.
    std::vector<std::int16_t> in;
    for (int i = 0; i < 100; ++i)
        in.insert(in.end(), {static_cast<std::int16_t>(i * 10), -100});
    auto same = AudioPlayer::Resample(in.data(), 100, 2, 1.0f);
    EXPECT_EQ(same, in);
    auto up = AudioPlayer::Resample(in.data(), 100, 2, 2.0f);
    ASSERT_EQ(up.size(), 100u);
    EXPECT_EQ(up[2], 20);
    EXPECT_EQ(up[3], -100);
    auto down = AudioPlayer::Resample(in.data(), 100, 2, 0.5f);
    ASSERT_EQ(down.size(), 400u);
    EXPECT_EQ(down[2], 5); // half way between 0 and 10
    EXPECT_TRUE(AudioPlayer::Resample(in.data(), 0, 2, 1.0f).empty());
}

// Six sounds at full volume summed, each at the player's integer volume
// steps, never pass full scale; sounds already quiet enough keep their
// level, and one sound on its own is turned down only as far as its own
// peak needs.
TEST(AudioPlayer, SixLoudSoundsTogetherNeverClip) {
    struct Case {
        std::int16_t peak;
        bool quieter;
    };
    for (Case c : {Case{32767, true}, Case{-32768, true}, Case{20000, true}, Case{5000, false}}) {
        const float peak = std::abs(static_cast<float>(c.peak)) / 32768.0f;
        const std::vector<float> volumes(6, 1.0f), peaks(6, peak);
        const std::vector<float> shared = AudioPlayer::ShareHeadroom(volumes, peaks, 0.97f);
        long sum = 0;
        for (float v : shared) {
            const int volume = static_cast<int>(std::floor(v * 128)); // the mixer's steps
            sum += std::abs(static_cast<long>(c.peak)) * volume / 128;
        }
        EXPECT_LE(sum, 32767) << c.peak;
        EXPECT_EQ(shared[0] < 1, c.quieter) << c.peak;
        EXPECT_FLOAT_EQ(AudioPlayer::ShareHeadroom({1.0f}, {peak}, 0.97f)[0], std::min(1.0f, 0.97f / peak))
            << "alone: " << c.peak;
    }
    // Sounds of different loudness are turned down alike.
    const std::vector<float> mixed = AudioPlayer::ShareHeadroom({1.0f, 0.5f}, {0.9f, 0.9f}, 0.97f);
    EXPECT_FLOAT_EQ(mixed[0] / mixed[1], 2.0f);
    EXPECT_LE(0.9f * (mixed[0] + mixed[1]), 0.97f + 1e-6f);
}

} // namespace
} // namespace velkoda::gfx
