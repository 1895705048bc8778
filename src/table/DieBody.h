#pragma once
// The die: its knock on the table, and the rest check every 2 s that flings
// a die resting tilted (or on another die) up and sideways again, in the
// direction of the side zone it last passed.
#include "platform/engine/Component.h"
#include "platform/engine/Scene3D.h"

#include <array>
#include <span>
#include <string>

namespace velkoda {

class DieBody : public Behaviour<DieBody> {
  public:
    std::string lastZone = "Null";
    std::array<float, 11> knockVolumes{1.4f,  1.0f,  1.2f,  1.3f, 1.15f, 1.34f,
                                       1.24f, 1.28f, 1.45f, 1.4f, 1.12f};
    bool muted = false;

  private:
    AudioSource* knockSound_ = nullptr;
    bool relaunching_ = false;
    float relaunchStrength_ = 0;

  public:
    void Start() override;
    void OnCollisionEnter(const Collision& collision) override;
    void OnCloned(const CloneMap&) override { knockSound_ = nullptr; }

    Routine RestCheckLoop();
    void Shuffle(std::span<float> values);

    // One pass of the rest check without its wait: decides, and pushes the
    // die when it rests tilted. Returns whether it was re-launched.
    bool CheckRest();
    // The strength of the last re-launch: 0.7 or 1.0.
    float LastRelaunchStrength() const { return relaunchStrength_; }
    // How many times the rest check has re-launched this die.
    int Relaunches() const { return relaunches_; }

  private:
    int relaunches_ = 0;
    static bool IsKnockSurface(const std::string& name) { return name == "Floor" || name == "Sheet"; }
};

} // namespace velkoda
