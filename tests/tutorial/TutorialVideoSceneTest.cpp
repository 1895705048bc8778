// The tutorial video scene on the headless device, with a small clip of
// known frames in place of the baked one (3 s at 10 fps, 30 frames).
#include "../platform/video/TestClip.h"
#include "../support/SceneHarness.h"

#include "platform/engine/Files.h"
#include "platform/video/VideoPlayer.h"
#include "startup/MarkerFiles.h"
#include "tutorial/TutorialVideoScreen.h"

#include <filesystem>

namespace velkoda {
namespace {

class VideoScene : public ::testing::Test {
  protected:
    void SetUp() override {
        assets_ = std::filesystem::path(h.Path("")) / "assets";
        std::filesystem::create_directories(assets_ / "video");
        ASSERT_TRUE(testing::WriteTestClip((assets_ / "video/tutorial.mp4").string(), 30));
        GameContext c = h.context;
        c.assetDir = assets_.string();
        RegisterScenes(*h.world, c);
        h.Load("OnlineVideo Tutorial");
        h.world->Frame(); // the components start, the phone turns to landscape
        manager = h.world->FindObjectOfType<TutorialVideoScreen>();
        player = h.world->FindObjectOfType<VideoPlayer>();
        ASSERT_NE(manager, nullptr);
        ASSERT_NE(player, nullptr);
    }
    GameObject* Obj(const char* name) {
        for (GameObject* o : h.world->AllObjects())
            if (o->Name() == name) return o;
        return nullptr;
    }
    // A finger on the slider at `fraction` of its width, pressed or let go.
    void SliderPointer(PointerEvent::Type type, float fraction) {
        Rect r = Obj("VideoSlider")->GetComponent<UiRect>()->ScreenRect();
        float s = h.world->CanvasScale();
        h.device.Push({type, (r.x + fraction * r.w) * s, r.CenterY() * s, 0});
        h.world->Frame();
    }

    // A tap on the picture away from the controls in the middle.
    void TapVideo() {
        ASSERT_EQ(h.world->PointerTargetAt(200, 200), Obj("VideoTap"));
        h.world->Tap(200, 200);
        h.world->Frame();
    }

    testing::SceneHarness h;
    std::filesystem::path assets_;
    TutorialVideoScreen* manager = nullptr;
    VideoPlayer* player = nullptr;
};

TEST_F(VideoScene, OpensInLandscapeAndPlaysTheClip) {
    EXPECT_EQ(h.device.requested_, ScreenOrientation::LandscapeLeft);
    EXPECT_GT(h.device.ScreenWidth(), h.device.ScreenHeight());
    EXPECT_TRUE(h.Active("VideoScreen"));
    EXPECT_TRUE(player->IsEnabled());
    EXPECT_EQ(player->FrameCount(), 30);
    h.world->Advance(1.0);
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_NEAR(player->Frame(), 10, 1);
    // The slider follows the clip and its handle is drawn large.
    EXPECT_FLOAT_EQ(Obj("VideoSlider")->GetComponent<Slider>()->value,
                    static_cast<float>(player->Frame()) / 30.0f);
    EXPECT_EQ(Obj("SliderHandle")->GetTransform().LocalScale().x, 2.0f);
}

TEST_F(VideoScene, BackLeavesOnlyOnADoublePressWithinHalfASecond) {
    const std::string marker = h.Path(kTutorialMarker);
    h.world->InjectKey(Key::Back);
    h.world->Frame();
    EXPECT_EQ(manager->BackPresses(), 1);
    h.world->Advance(0.6); // the count runs out
    EXPECT_EQ(manager->BackPresses(), 0);
    h.world->InjectKey(Key::Back);
    h.world->Frame();
    EXPECT_FALSE(FileExists(marker));
    EXPECT_TRUE(h.world->SceneRequests().empty() || h.LastRequest() != "MainScene");

    h.world->Advance(0.3);
    h.world->InjectKey(Key::Back);
    h.world->Frame();
    EXPECT_EQ(h.LastRequest(), "MainScene");
    auto text = ReadTextFile(marker);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->size(), 73u);
}

TEST_F(VideoScene, HomeReplacesAnExistingMarker) {
    ASSERT_TRUE(WriteTextFile(h.Path(kTutorialMarker), "old"));
    h.Click("Home");
    EXPECT_EQ(h.LastRequest(), "MainScene");
    EXPECT_EQ(ReadTextFile(h.Path(kTutorialMarker))->size(), 73u);
}

TEST_F(VideoScene, ATapShowsTheControlForTwoSecondsAndEachPressExtendsIt) {
    TapVideo();
    EXPECT_TRUE(h.Active("Overlay"));
    EXPECT_TRUE(h.Active("PauseBtn")); // the clip is playing
    EXPECT_FALSE(h.Active("PlayBtn"));
    h.world->Advance(1.5);
    h.Click("PauseBtn"); // pause: the control now stays 2 s from this press
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_TRUE(h.Active("PlayBtn"));
    h.world->Advance(1.8); // 3.3 s after the tap
    EXPECT_TRUE(h.Active("PlayBtn"));
    EXPECT_TRUE(h.Active("Overlay"));
    h.world->Advance(0.3);
    EXPECT_FALSE(h.Active("PlayBtn"));
    EXPECT_FALSE(h.Active("Overlay"));

    // Shown while paused: play. A second tap hides it at once, and the
    // stopped hide routine does not touch the next showing.
    TapVideo();
    EXPECT_TRUE(h.Active("PlayBtn"));
    h.world->Advance(1.0);
    TapVideo();
    EXPECT_FALSE(h.Active("PlayBtn"));
    EXPECT_FALSE(h.Active("Overlay"));
    TapVideo();
    h.world->Advance(1.5); // 2.5 s after the first showing, 1.5 s after this one
    EXPECT_TRUE(h.Active("PlayBtn"));
    h.Click("PlayBtn");
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_TRUE(h.Active("PauseBtn"));
}

TEST_F(VideoScene, HoldingTheSliderStopsFollowingAndReleaseSeeksAndPlays) {
    player->Pause();
    SliderPointer(PointerEvent::Type::Down, 0.55f);
    EXPECT_TRUE(manager->seeking);
    auto* slider = Obj("VideoSlider")->GetComponent<Slider>();
    h.world->Advance(0.5);
    EXPECT_NEAR(slider->value, 0.55f, 1e-3); // no longer follows the clip
    EXPECT_EQ(Obj("SliderHandle")->GetTransform().LocalScale().x, 1.0f);

    SliderPointer(PointerEvent::Type::Up, 0.55f);
    EXPECT_FALSE(manager->seeking);
    EXPECT_TRUE(player->IsPlaying()); // even though it was paused
    EXPECT_GE(player->Frame(), 16);   // 0.55 × 30 = 16.5, truncated to 16
    EXPECT_LE(player->Frame(), 17);
}

TEST_F(VideoScene, SeekIsValueTimesFrameCountTruncated) {
    auto* slider = Obj("VideoSlider")->GetComponent<Slider>();
    struct Case {
        float value;
        long frame;
    };
    for (Case c : {Case{0.0f, 0}, Case{0.099f, 2}, Case{0.5f, 15}, Case{0.999f, 29}, Case{1.0f, 29}}) {
        player->Pause();
        slider->value = c.value;
        manager->SeekToSlider();
        EXPECT_EQ(player->Frame(), c.frame) << c.value;
        EXPECT_TRUE(player->IsPlaying());
    }
}

TEST_F(VideoScene, UprightHidesStopsAndRewindsLandscapeShowsAgain) {
    h.world->Advance(1.2);
    ASSERT_GT(player->Frame(), 5);
    h.device.SetOrientation(ScreenOrientation::Portrait);
    h.world->Frame();
    EXPECT_FALSE(h.Active("VideoScreen"));
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_FALSE(player->IsEnabled());
    EXPECT_EQ(player->Frame(), 0);
    h.world->Advance(1);
    EXPECT_EQ(player->Frame(), 0);

    h.device.SetOrientation(ScreenOrientation::LandscapeRight);
    h.world->Frame();
    EXPECT_TRUE(h.Active("VideoScreen"));
    EXPECT_TRUE(player->IsEnabled());
    EXPECT_TRUE(player->IsPlaying()); // the scene's player starts when switched on
}

// In a phone's browser: one back leaves at once (a step of the history, no
// accident to guard against), and where the screen may not turn, the clip
// plays upright, letterboxed, with its controls.
TEST_F(VideoScene, InABrowserOneBackLeavesAndTheClipPlaysUpright) {
    EXPECT_EQ(h.device.navigation.back().depth, 1);
    h.device.honoursOrientation = false;
    h.device.SetOrientation(ScreenOrientation::Portrait);
    h.world->Advance(1.0);
    EXPECT_TRUE(h.Active("VideoScreen"));
    EXPECT_TRUE(h.Active("Home"));
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_GT(player->Frame(), 5);
    Rect slider = Obj("VideoSlider")->GetComponent<UiRect>()->ScreenRect();
    EXPECT_GE(slider.x, 0);
    EXPECT_LE(slider.x + slider.w, h.world->CanvasWidth()); // the slider fits the upright screen

    h.device.canQuit = false;
    h.world->InjectKey(Key::Back);
    h.world->Frame();
    EXPECT_EQ(h.LastRequest(), "MainScene");
    EXPECT_TRUE(FileExists(h.Path(kTutorialMarker)));
}

// A clip that does not open (no decoder, a damaged file) is not a black
// screen: a notice says so in any orientation, and its control leads back.
TEST(VideoSceneWithoutClip, SaysTheClipCannotBePlayedAndLeadsBack) {
    for (auto orientation : {ScreenOrientation::LandscapeLeft, ScreenOrientation::Portrait}) {
        testing::SceneHarness h;
        GameContext c = h.context;
        c.assetDir = h.Path("/no-assets");
        RegisterScenes(*h.world, c);
        h.Load("OnlineVideo Tutorial");
        h.device.SetOrientation(orientation);
        h.world->Frame();
        h.world->Frame();
        EXPECT_TRUE(h.Active("ClipFailed"));
        EXPECT_FALSE(h.Active("VideoScreen"));
        h.Click("ClipFailedBack");
        EXPECT_EQ(h.LastRequest(), "MainScene");
    }
}

} // namespace
} // namespace velkoda
