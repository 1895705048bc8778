#pragma once
// Keeps a portrait screen upright: asks for the portrait orientation when the
// scene starts and covers the screen ("Turn your phone upright") for as long
// as the device is held otherwise. Every portrait screen has one, the same.
#include "platform/engine/World.h"

namespace velkoda {

class UprightCover : public Behaviour<UprightCover> {
  public:
    GameObject* cover = nullptr;

    void Start() override;
    void Update() override;
    void OnCloned(const CloneMap& m) override { cover = m.Map(cover); }
};

} // namespace velkoda
