#pragma once
// The tutorial video screen: the clip full-screen in landscape, a play/pause
// control that a tap shows and that hides itself 2 s later, a seek slider,
// a home control and a double press of the back key (one press where the
// app cannot quit: a browser's back leaves the clip at once). Every way out
// writes the tutorial marker file and goes to the menu. While the phone is
// upright the screen is hidden and the clip stopped, except where the
// platform may refuse to turn the screen: there the clip plays upright,
// letterboxed. A clip that cannot be played says so, with the way back.
#include "platform/engine/Ui.h"
#include "platform/engine/World.h"

#include <string>

namespace velkoda {

class VideoPlayer;

class TutorialVideoScreen : public Behaviour<TutorialVideoScreen> {
  private:
    VideoPlayer* player_ = nullptr; // on this object, found when the scene starts

  public:
    GameObject* playControl = nullptr;
    GameObject* pauseControl = nullptr;
    GameObject* overlay = nullptr;
    Slider* seekSlider = nullptr; // the position as a fraction of the clip's frames
    GameObject* screen = nullptr;
    GameObject* sliderHandle = nullptr;
    GameObject* failedNotice = nullptr; // the clip cannot be played here; holds a way back

  private:
    int backPresses_ = 0; // back-key presses within the last 0.5 s
    // Filler for the marker file; only the file's existence matters.
    std::string markerFiller_ = "Vk7qTzL Rx9Pd2W  Hs8Qc4B t5YfJg6 Nk1Zr0M  vCx4EaQ l9Ud2Ko  3Ls8HyG w6Pe1T";

  public:
    bool seeking = false; // the player holds the slider (set by SeekSliderGrip)

    void Start() override;
    void Update() override;

    void ShowControls();
    void Play();
    void Pause();
    void KeepControlsShown();
    void SeekToSlider();
    void GoToMenu();
    void Skip();

    int BackPresses() const { return backPresses_; }
    void OnCloned(const CloneMap&) override { player_ = nullptr; }

  private:
    Routine BackPressWindow();
    Routine HideControlsLater();
    RoutineHandle hideRoutine_;
};

} // namespace velkoda
