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

class TutorialHandler : public Behaviour<TutorialHandler>, public TableGuide {
  public:
    GameObject* Tutorial1 = nullptr; // shake
    GameObject* Tutorial2 = nullptr; // touch the throw control
    GameObject* Tutorial3 = nullptr; // switch the view
    GameObject* Tutorial5 = nullptr; // the closing panel

  private:
    int index = 0;    // the step last performed: 1 shake, 2 touch, 3 view switch
    RoutineHandle CO; // the waiter started last
    // Filler for the marker file; only the file's existence matters.
    std::string TmpData =
        "Qm4Rt8Vz2L kHy7Ds3Nw9 PcUb5Xe1Gj 6FaZo0Ki8T m4SrWq2Lb7 Ec3YnJv9Hd 5Pu1OxMg6F s2Ia8CkT3";

  public:
    void Start() override;

    void PerformShake() override;
    void PerformTouch();
    void PerformStraighView() override;
    void SkipTutorial();

    int Step() const { return index; }
    void OnCloned(const CloneMap& m) override;

  private:
    Routine Waiter(int seconds);
    void MarkDone();
};

} // namespace velkoda
