#pragma once
// When the table scene starts: places the four walls and sets the camera,
// then switches it to the perspective view of the table.
//
// With a playing area set (playHalfX/Z), the walls go to the area's edges
// and the camera frames the area, rim included, inside the part of the
// screen that the controls leave free (the insets, canvas units), in the top
// view and in the perspective view alike, on any screen shape. Without one,
// the walls go to the screen edges seen by the camera as the scene stored it
// (top view).
#include "platform/engine/GameObject.h"

namespace velkoda {

class TableFraming : public Behaviour<TableFraming> {
  public:
    GameObject* topWall = nullptr;
    GameObject* leftWall = nullptr;
    GameObject* rightWall = nullptr;
    GameObject* bottomWall = nullptr;

    float playHalfX = 0, playHalfZ = 0;    // the area inside the walls; 0 = the screen edges
    float rimThickness = 0, rimHeight = 0; // the visible rim around it
    float topInset = 0, bottomInset = 0, sideInset = 0;

    static constexpr float kWallHeight = 1.53f;
    static constexpr float kFieldOfView = 62;

    void Start() override;
    void OnCloned(const CloneMap& m) override {
        topWall = m.Map(topWall), leftWall = m.Map(leftWall), rightWall = m.Map(rightWall),
        bottomWall = m.Map(bottomWall);
    }

  private:
    void FrameArea();
};

} // namespace velkoda
