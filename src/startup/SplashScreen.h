#pragma once
// The splash: silences the log for the run, keeps one object alive for
// good, notes that the menu will next be reached from the splash, plays the
// logo animation and after 5.6 s routes to the menu or the profile screen.
// A tap (or Enter, or Space) takes the same route at once.
#include "platform/engine/Animator.h"
#include "platform/engine/World.h"

namespace velkoda {

class SplashScreen : public Behaviour<SplashScreen> {
  public:
    Animator* logoAnimation = nullptr;
    GameObject* keptObject = nullptr;

    void Awake() override;
    void Start() override;
    void Update() override;
    // The tap: the route now, instead of at the end of the logo's time.
    void Skip();

  private:
    Routine RouteAfterSplash();
    void Route();
    bool routed_ = false;
};

} // namespace velkoda
