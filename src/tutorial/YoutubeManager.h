#pragma once
// The tutorial video screen: the clip full-screen in landscape, a play/pause
// control that a tap shows and that hides itself 2 s later, a seek slider,
// a home control and a double press of the back key. Every way out writes
// the tutorial marker file and goes to the menu. While the phone is upright
// the screen is hidden and the clip stopped.
#include "platform/engine/Ui.h"
#include "platform/engine/World.h"

#include <string>

namespace velkoda {

class VideoPlayer;

class YoutubeManager : public Behaviour<YoutubeManager> {
  private:
    VideoPlayer* videoPlayer = nullptr; // on this object, found when the scene starts

  public:
    GameObject* PlayBtn = nullptr;
    GameObject* PauseBtn = nullptr;
    GameObject* Overlay = nullptr;
    Slider* slider = nullptr; // the position as a fraction of the clip's frames
    GameObject* AllObject = nullptr;
    GameObject* SliderHandle = nullptr;

  private:
    int click = 0; // back-key presses within the last 0.5 s
    // Filler for the marker file; only the file's existence matters.
    std::string TmpData = "Vk7qTzL Rx9Pd2W  Hs8Qc4B t5YfJg6 Nk1Zr0M  vCx4EaQ l9Ud2Ko  3Ls8HyG w6Pe1T";

  public:
    bool slide = false; // the player holds the slider (set by VideoPointerHandler)

    void Start() override;
    void Update() override;

    void ShowAllButtonInfo();
    void PlayVideo();
    void PauseVideo();
    void ExtendTimer();
    void setSlider();
    void GoToHome();
    void SkipTutorial();

    int BackPresses() const { return click; }
    void OnCloned(const CloneMap&) override { videoPlayer = nullptr; }

  private:
    Routine ClickTime();
    Routine HideYoutubeButtons();
    RoutineHandle hideRoutine_;
};

} // namespace velkoda
