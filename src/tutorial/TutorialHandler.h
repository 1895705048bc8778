#pragma once
// The guided tutorial on the "Tutorial" table. Only what the table calls is
// here so far: the tutorial flow itself fills in these steps.
#include "platform/engine/Component.h"

namespace velkoda {

class TutorialHandler : public Behaviour<TutorialHandler> {
  public:
    // The player shook the phone (the first shake of the scene).
    virtual void PerformShake() { ++shakes_; }
    // The player pressed the top-view control.
    virtual void PerformStraighView() { ++straightViews_; }

    int ShakesSeen() const { return shakes_; }
    int StraightViewsSeen() const { return straightViews_; }

  private:
    int shakes_ = 0;
    int straightViews_ = 0;
};

} // namespace velkoda
