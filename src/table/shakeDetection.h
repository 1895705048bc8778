#pragma once
// Shaking the phone requests a throw. The acceleration is low-passed once a
// frame; a frame whose deviation from the low-passed value is strong enough
// asks for a throw, and the throw guard turns a burst into one throw. In the
// "Tutorial" scene only the first shake counts, and it also moves the
// tutorial on.
#include "platform/engine/Component.h"

namespace velkoda {

class ButtonHandler;
class TableGuide;

class shakeDetection : public Behaviour<shakeDetection> {
  private:
    float accelerometerUpdateInterval = 1.0f / 60.0f;
    float lowPassKernelWidthInSeconds = 1.0f;
    float shakeDetectionThreshold = 2.0f;
    float lowPassFilterFactor = 0;
    Vec3 lowPassValue{};
    ButtonHandler* BH = nullptr;
    TableGuide* TH = nullptr; // the tutorial, when there is one
    int Tutorial = 0;

  public:
    bool IsitVibrated = false;

  private:
    bool Repeat = true;
    int Times = 0;

  public:
    void Start() override;
    void Update() override;
    void ClickPlayBtn();
    void OnCloned(const CloneMap&) override { BH = nullptr, TH = nullptr; }

    bool Live() const { return Repeat; }
    float Threshold() const { return shakeDetectionThreshold; }
};

} // namespace velkoda
