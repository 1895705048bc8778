#pragma once
// The guided tutorial on the "Tutorial" table: one hint panel at a time
// (shake, touch the throw control, switch the view), each action moving the
// hints on 3 s later; after the view switch the closing panel, the tutorial
// marker file and "FirstTime", and 4 s later the main menu. A skip control
// ends it at once. Shares its object with the throw controller and the
// shake detector, which call it.
#include "platform/engine/World.h"
#include "table/TableGuide.h"

#include <string>

namespace velkoda {

class TutorialGuide : public Behaviour<TutorialGuide>, public TableGuide {
  public:
    GameObject* shakeHint = nullptr;    // shake
    GameObject* touchHint = nullptr;    // touch the throw control
    GameObject* viewHint = nullptr;     // switch the view
    GameObject* closingPanel = nullptr; // the closing panel

  private:
    int step_ = 0;         // the step last performed: 1 shake, 2 touch, 3 view switch
    RoutineHandle waiter_; // the waiter started last
    // Filler for the marker file; only the file's existence matters.
    std::string markerFiller_ =
        "Qm4Rt8Vz2L kHy7Ds3Nw9 PcUb5Xe1Gj 6FaZo0Ki8T m4SrWq2Lb7 Ec3YnJv9Hd 5Pu1OxMg6F s2Ia8CkT3";

  public:
    void Start() override;

    void OnShake() override;
    void OnTouch();
    void OnTopView() override;
    void Skip();

    int Step() const { return step_; }
    void OnCloned(const CloneMap& m) override;

  private:
    Routine NextHintAfter(int seconds);
    void MarkDone();
};

} // namespace velkoda
