#pragma once
// On the seek slider: while the finger holds it the slider stops following
// the clip; on release the clip jumps to the chosen frame and plays.
#include "platform/engine/Component.h"

namespace velkoda {

class TutorialVideoScreen;

class SeekSliderGrip : public Behaviour<SeekSliderGrip> {
  public:
    TutorialVideoScreen* videoScreen = nullptr;

    // Beside the slider on the same object; the slider takes the pointer's
    // position first, being added first.
    bool HandlesPointer() const override { return true; }
    void Start() override { CheckWiring("SeekSliderGrip", {{"videoScreen", videoScreen}}); }
    void OnPointerDown(const PointerData&) override;
    void OnPointerUp(const PointerData&) override;
};

} // namespace velkoda
