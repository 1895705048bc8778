/*
 * Runs a VideoPlayer inside a World with a manual clock, so each test decides how much time
 * passes, and reads the shown frame back from the grey level of the pixels. Checking Frame()
 * together with Shown() ties the reported index to the picture that was decoded. The fixture sets
 * the url and runs one world frame, after which the tests rely on a prepared clip.
 */
#include "platform/video/VideoPlayer.h"

#include "TestClip.h"
#include "platform/engine/World.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

namespace velkoda {
namespace {

using testing::FrameShown;

class VideoPlayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        path_ = (std::filesystem::temp_directory_path() /
                 ("velkoda-player-" + std::to_string(::getpid()) + ".mp4"))
                    .string();
        ASSERT_TRUE(testing::WriteTestClip(path_, 30)); // 3 s at 10 fps
        world = std::make_unique<World>(WorldOptions{.clock = &clock, .device = &device});
        player = &world->CreateObject("Video").AddComponent<VideoPlayer>();
        player->url = path_;
        // The tests expect the clip to be prepared once this frame has run, so the url has to be
        // set before it.
        world->Frame();
    }
    void TearDown() override {
        // The world goes first, and the player with it, before the clip file is removed; `player`
        // must not be used after this.
        world.reset();
        std::filesystem::remove(path_);
    }
    int Shown() const { return FrameShown(player->Pixels(), player->Width(), player->Height()); }

    std::string path_;
    ManualClock clock;
    HeadlessDevice device;
    // Declared after clock and device, which it is given pointers to, so that it is destroyed
    // before them.
    std::unique_ptr<World> world;
    VideoPlayer* player = nullptr;
};

TEST_F(VideoPlayerTest, PlaysOnGameTimeAtTheClipsRate) {
    EXPECT_TRUE(player->IsPrepared());
    EXPECT_EQ(player->FrameCount(), 30);
    EXPECT_FALSE(player->IsPlaying()); // nothing starts by itself
    EXPECT_EQ(Shown(), 0);             // the first picture is ready to draw

    player->Play();
    // 1.25 s at 10 fps is 12.5 frames; the fraction is dropped, so frame 12 shows.
    world->Advance(1.25);
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_EQ(player->Frame(), 12);
    EXPECT_EQ(Shown(), 12);

    // A standing game holds the picture.
    world->SetTimeScale(0);
    // An unchanged serial shows that no new picture was put out, which an equal frame index alone
    // would not prove.
    auto serial = player->FrameSerial();
    world->Advance(1.0);
    EXPECT_EQ(player->Frame(), 12);
    EXPECT_EQ(player->FrameSerial(), serial);
    world->SetTimeScale(1);

    player->Pause();
    world->Advance(0.5);
    EXPECT_EQ(player->Frame(), 12);
    EXPECT_FALSE(player->IsPlaying());

    // The end of a clip that does not loop stops on its last frame.
    player->Play();
    // From frame 12 less than 2 s of clip remain, so 5 s runs well past the end.
    world->Advance(5);
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(player->Frame(), 29);
    EXPECT_EQ(Shown(), 29);
    player->Play(); // and plays it again from the start
    // 0.25 s is 2.5 frames counted from the start, hence frame 2.
    world->Advance(0.25);
    EXPECT_EQ(player->Frame(), 2);
}

TEST_F(VideoPlayerTest, StopRewindsAndSeekKeepsThePlayState) {
    player->Play();
    world->Advance(1.0);
    player->Stop();
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(player->Frame(), 0);
    EXPECT_EQ(Shown(), 0);

    player->SetFrame(21);
    EXPECT_EQ(player->Frame(), 21);
    EXPECT_EQ(Shown(), 21);
    EXPECT_FALSE(player->IsPlaying());
    player->Play();
    // Playback goes on from the sought frame: 21 + 0.3 s × 10 fps = 24.
    world->Advance(0.3);
    EXPECT_EQ(player->Frame(), 24);

    player->SetFrame(500); // clamped to the clip
    EXPECT_EQ(player->Frame(), 29);
    player->SetFrame(-3);
    EXPECT_EQ(player->Frame(), 0);
}

TEST_F(VideoPlayerTest, DisablingStopsTheRunAndPlayOnEnableStartsIt) {
    player->Play();
    player->SetEnabled(false);
    EXPECT_FALSE(player->IsEnabled());
    // Disabling clears the playing state at once, before any time has passed.
    EXPECT_FALSE(player->IsPlaying());
    world->Advance(1);
    EXPECT_EQ(player->Frame(), 0);

    // Set while the player is off, so the next SetEnabled(true) is a real change and starts
    // playback.
    player->playOnEnable = true;
    player->SetEnabled(true);
    EXPECT_TRUE(player->IsPlaying());
    player->Pause();
    player->SetEnabled(true); // already on: no restart over a pause
    EXPECT_FALSE(player->IsPlaying());
}

TEST(VideoPlayerMissingClip, StaysEmptyAndSilent) {
    ManualClock clock;
    HeadlessDevice device;
    World world(WorldOptions{.clock = &clock, .device = &device});
    auto& p = world.CreateObject("Video").AddComponent<VideoPlayer>();
    p.url = "/nonexistent/velkoda/tutorial.mp4";
    world.Frame();
    // With no clip behind them, Play and SetFrame must change nothing: the player stays stopped at
    // frame 0 without pixels.
    p.Play();
    p.SetFrame(10);
    world.Advance(1);
    EXPECT_FALSE(p.IsPrepared());
    EXPECT_FALSE(p.IsPlaying());
    EXPECT_EQ(p.FrameCount(), 0);
    EXPECT_EQ(p.Frame(), 0);
    EXPECT_TRUE(p.Pixels().empty());
}

} // namespace
} // namespace velkoda
