/*
 * Runs the video screen from a per-frame Update that polls the back key, gates the rest on the
 * device's orientation and copies the clip's position to the slider. The tap, play and pause
 * handlers switch the two buttons and share one hide timer through hideRoutine_, so a new action
 * can restart or cancel the wait. The home control and a double back press both end in
 * SkipTutorial, which writes the marker before it loads the menu scene.
 */
#include "tutorial/YoutubeManager.h"

#include "platform/engine/Files.h"
#include "platform/engine/Log.h"
#include "platform/video/VideoPlayer.h"
#include "startup/MarkerFiles.h"

namespace velkoda {

namespace {
void Show(GameObject* o, bool on) {
    if (o) o->SetActive(on);
}
bool Shown(const GameObject* o) {
    return o && o->ActiveSelf();
}
} // namespace

void YoutubeManager::Start() {
    Show(AllObject, false);
    GetWorld().GetDevice().RequestOrientation(ScreenOrientation::LandscapeLeft);
    videoPlayer = GetComponent<VideoPlayer>();
    if (videoPlayer) videoPlayer->SetEnabled(false);
}

void YoutubeManager::Update() {
    if (GetWorld().GetInput().GetKeyDown(Key::Back)) {
        ++click;
        // Each press starts its own reset: presses at 0 s and 0.4 s reach 2, while a second one at
        // 0.6 s counts from 1 again.
        StartRoutine(ClickTime());
        if (click >= 2) {
            SkipTutorial();
            Log::Info("Exit Game!");
        }
    }

    // The back key is read above this early return, so it also works in portrait.
    if (IsPortrait(GetWorld().GetDevice().Orientation())) {
        Show(AllObject, false);
        if (videoPlayer) {
            videoPlayer->Stop();
            videoPlayer->SetEnabled(false);
        }
        return;
    }

    if (videoPlayer) videoPlayer->SetEnabled(true);
    Show(AllObject, true);
    if (SliderHandle) SliderHandle->GetTransform().SetLocalScale(slide ? Vec3{1, 1, 1} : Vec3{2, 2, 2});
    if (!slide && slider && videoPlayer) {
        // Before the clip is ready its frame count is 0: the slider stays at the start.
        long count = videoPlayer->FrameCount();
        slider->SetValue(count > 0 ? static_cast<float>(videoPlayer->Frame()) / static_cast<float>(count)
                                   : 0.0f);
    }
}

Routine YoutubeManager::ClickTime() {
    co_await WaitSeconds(0.5);
    click = 0;
}

// Turns the slider's fraction into a frame: 0.25 of a 400-frame clip seeks to frame 100.
void YoutubeManager::setSlider() {
    if (!videoPlayer || !slider) return;
    // Truncated towards zero, as a frame number is.
    videoPlayer->SetFrame(static_cast<long>(slider->value * static_cast<float>(videoPlayer->FrameCount())));
    videoPlayer->Play();
}

void YoutubeManager::ShowAllButtonInfo() {
    Show(Overlay, true);
    // Either button showing means the controls are up, so this tap closes them and cancels the
    // pending hide.
    if (Shown(PlayBtn) || Shown(PauseBtn)) {
        StopRoutine(hideRoutine_);
        Show(PlayBtn, false);
        Show(PauseBtn, false);
        Show(Overlay, false);
        return;
    }
    const bool playing = videoPlayer && videoPlayer->IsPlaying();
    Show(PauseBtn, playing);
    Show(PlayBtn, !playing);
    hideRoutine_ = StartRoutine(HideYoutubeButtons());
}

Routine YoutubeManager::HideYoutubeButtons() {
    co_await WaitSeconds(2);
    Show(Overlay, false);
    Show(PauseBtn, false);
    Show(PlayBtn, false);
    StopRoutine(hideRoutine_);
}

void YoutubeManager::ExtendTimer() {
    // Without this stop the older wait would still hide the buttons 2 s after its own start.
    StopRoutine(hideRoutine_);
    hideRoutine_ = StartRoutine(HideYoutubeButtons());
}

void YoutubeManager::PlayVideo() {
    ExtendTimer();
    if (videoPlayer) videoPlayer->Play();
    Show(PlayBtn, false);
    Show(PauseBtn, true);
}

void YoutubeManager::PauseVideo() {
    ExtendTimer();
    if (videoPlayer) videoPlayer->Pause();
    Show(PlayBtn, true);
    Show(PauseBtn, false);
}

void YoutubeManager::GoToHome() {
    SkipTutorial();
}

void YoutubeManager::SkipTutorial() {
    // Created when missing, replaced when present: the menu's next profile
    // change no longer leads to the guided tutorial.
    WriteTextFile(GetWorld().DataPath(kTutorialMarker), TmpData);
    Log::Info("No More Online Video");
    GetWorld().LoadScene("MainScene");
}

} // namespace velkoda
