#pragma once
// Shaking the phone requests a throw. The acceleration is low-passed once a
// frame; a frame whose deviation from the low-passed value is strong enough
// asks for a throw, and the throw guard turns a burst into one throw. In the
// "Tutorial" scene only the first shake counts, and it also moves the
// tutorial on.
#include "platform/engine/Component.h"

namespace velkoda {

class ThrowController;
class TableGuide;

class ShakeDetector : public Behaviour<ShakeDetector> {
  private:
    float sampleInterval_ = 1.0f / 60.0f;
    float lowPassSeconds_ = 1.0f;
    float threshold_ = 2.0f;
    float lowPassFactor_ = 0;
    Vec3 lowPassed_{};
    ThrowController* throwController_ = nullptr;
    TableGuide* guide_ = nullptr; // the tutorial, when there is one
    int inTutorial_ = 0;

  public:
    bool shaken = false;

  private:
    bool live_ = true;
    int shakes_ = 0;

  public:
    void Start() override;
    void Update() override;
    void RequestThrow();
    void OnCloned(const CloneMap&) override { throwController_ = nullptr, guide_ = nullptr; }

    bool Live() const { return live_; }
    float Threshold() const { return threshold_; }
};

} // namespace velkoda
