#pragma once
// When the table scene starts: puts the four walls at the screen edges seen
// by the camera as the scene set it up (top view), then switches the camera
// to the perspective view of the table.
#include "platform/engine/GameObject.h"

namespace velkoda {

class CameraBound : public Behaviour<CameraBound> {
  public:
    GameObject* Top = nullptr;
    GameObject* Left = nullptr;
    GameObject* Right = nullptr;
    GameObject* Bottom = nullptr;

    static constexpr float kWallHeight = 1.53f;

    void Start() override;
    void OnCloned(const CloneMap& m) override {
        Top = m.Map(Top), Left = m.Map(Left), Right = m.Map(Right), Bottom = m.Map(Bottom);
    }
};

} // namespace velkoda
