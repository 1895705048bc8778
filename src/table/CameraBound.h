#pragma once
// When the table scene starts: places the four walls and sets the camera,
// then switches it to the perspective view of the table.
//
// With a playing area set (PlayHalfX/Z), the walls go to the area's edges
// and the camera frames the area, rim included, inside the part of the
// screen that the controls leave free (the insets, canvas units), in the top
// view and in the perspective view alike, on any screen shape. Without one,
// the walls go to the screen edges seen by the camera as the scene stored it
// (top view).
#include "platform/engine/GameObject.h"

namespace velkoda {

class CameraBound : public Behaviour<CameraBound> {
  public:
    GameObject* Top = nullptr;
    GameObject* Left = nullptr;
    GameObject* Right = nullptr;
    GameObject* Bottom = nullptr;

    float PlayHalfX = 0, PlayHalfZ = 0;    // the area inside the walls; 0 = the screen edges
    float RimThickness = 0, RimHeight = 0; // the visible rim around it
    float TopInset = 0, BottomInset = 0, SideInset = 0;

    static constexpr float kWallHeight = 1.53f;
    static constexpr float kFieldOfView = 62;

    void Start() override;
    void OnCloned(const CloneMap& m) override {
        Top = m.Map(Top), Left = m.Map(Left), Right = m.Map(Right), Bottom = m.Map(Bottom);
    }

  private:
    void FrameArea();
};

} // namespace velkoda
