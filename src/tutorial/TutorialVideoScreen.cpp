/*
 * Decides on each frame whether the tutorial clip may show, while timed routines clear the
 * back-press count and hide the controls. Start turns the player off and hides the screen; Update
 * brings both back once it has ruled out a failed clip and an upright device. The control taps
 * share one hide countdown, so a tap stops the old one before starting another. The seeking flag
 * decides whether the slider follows the clip or is left to the user. The back key and the home
 * control both end in Skip.
 */
#include "tutorial/TutorialVideoScreen.h"
#include "common/SceneNames.h"

#include "platform/engine/Files.h"
#include "platform/engine/Log.h"
#include "platform/video/VideoPlayer.h"
#include "startup/MarkerFiles.h"

namespace velkoda {

namespace {
void Show(GameObject* o, bool on) {
    SetActive(o, on);
}
// An unwired control counts as not shown, so callers need no null test.
bool Shown(const GameObject* o) {
    return o && o->ActiveSelf();
}
} // namespace

void TutorialVideoScreen::Start() {
    CheckWiring("TutorialVideoScreen", {{"playControl", playControl},
                                        {"pauseControl", pauseControl},
                                        {"overlay", overlay},
                                        {"seekSlider", seekSlider},
                                        {"screen", screen},
                                        {"sliderHandle", sliderHandle},
                                        {"failedNotice", failedNotice}});
    Show(screen, false);
    Show(failedNotice, false);
    GetWorld().SetNavigationStep(1, scene::kTutorialVideo);
    GetWorld().GetDevice().RequestOrientation(ScreenOrientation::LandscapeLeft);
    player_ = GetComponent<VideoPlayer>();
    if (player_) player_->SetEnabled(false);
}

void TutorialVideoScreen::Update() {
    Device& device = GetWorld().GetDevice();
    if (GetWorld().GetInput().GetKeyDown(Key::Back)) {
        ++backPresses_;
        // The count is cleared 0.5 s after a press: following a press at 0 s, one at 0.3 s makes
        // the count 2 and leaves, while one at 0.6 s counts as 1 again.
        StartRoutine(BackPressWindow());
        // A browser's back is a step back, never an accident to guard against.
        if (backPresses_ >= 2 || !device.CanQuit()) {
            Skip();
            Log::Info("Exit Game!");
        }
    }

    // Tested before the lines that enable the player and show the screen, so a failed clip stays
    // hidden behind its notice.
    if (player_ && player_->Failed()) {
        Show(screen, false);
        Show(failedNotice, true);
        return;
    }

    if (IsPortrait(device.Orientation()) && device.HonoursOrientation()) {
        Show(screen, false);
        if (player_) {
            player_->Stop();
            player_->SetEnabled(false);
        }
        return;
    }

    if (player_) player_->SetEnabled(true);
    Show(screen, true);
    if (sliderHandle) sliderHandle->GetTransform().SetLocalScale(seeking ? Vec3{1, 1, 1} : Vec3{2, 2, 2});
    // During a drag the slider is left alone, or the clip's position would overwrite the value
    // that SeekToSlider reads.
    if (!seeking && seekSlider && player_) {
        // Before the clip is ready its frame count is 0: the slider stays at the start.
        long count = player_->FrameCount();
        seekSlider->SetValue(count > 0 ? static_cast<float>(player_->Frame()) / static_cast<float>(count)
                                       : 0.0f);
    }
}

Routine TutorialVideoScreen::BackPressWindow() {
    co_await WaitSeconds(0.5);
    backPresses_ = 0;
}

void TutorialVideoScreen::SeekToSlider() {
    if (!player_ || !seekSlider) return;
    // Truncated towards zero, as a frame number is.
    player_->SetFrame(static_cast<long>(seekSlider->value * static_cast<float>(player_->FrameCount())));
    player_->Play();
}

void TutorialVideoScreen::ShowControls() {
    Show(overlay, true);
    // If either control shows, this tap closes them. The pending countdown is stopped too, so it
    // cannot cut short the controls a later tap opens.
    if (Shown(playControl) || Shown(pauseControl)) {
        StopRoutine(hideRoutine_);
        Show(playControl, false);
        Show(pauseControl, false);
        Show(overlay, false);
        return;
    }
    const bool playing = player_ && player_->IsPlaying();
    Show(pauseControl, playing);
    Show(playControl, !playing);
    hideRoutine_ = StartRoutine(HideControlsLater());
}

Routine TutorialVideoScreen::HideControlsLater() {
    co_await WaitSeconds(2);
    Show(overlay, false);
    Show(pauseControl, false);
    Show(playControl, false);
    StopRoutine(hideRoutine_);
}

void TutorialVideoScreen::KeepControlsShown() {
    StopRoutine(hideRoutine_);
    hideRoutine_ = StartRoutine(HideControlsLater());
}

void TutorialVideoScreen::Play() {
    KeepControlsShown();
    if (player_) player_->Play();
    Show(playControl, false);
    Show(pauseControl, true);
}

void TutorialVideoScreen::Pause() {
    KeepControlsShown();
    if (player_) player_->Pause();
    Show(playControl, true);
    Show(pauseControl, false);
}

void TutorialVideoScreen::GoToMenu() {
    Skip();
}

void TutorialVideoScreen::Skip() {
    // Created when missing, replaced when present: the menu's next profile
    // change no longer leads to the guided tutorial.
    WriteTextFile(GetWorld().DataPath(kTutorialMarker), markerFiller_);
    Log::Info("No More Online Video");
    GetWorld().LoadScene(scene::kMenu);
}

} // namespace velkoda
