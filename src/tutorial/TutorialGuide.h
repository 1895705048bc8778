#pragma once
// The guided tutorial on the "Tutorial" table: one hint panel at a time
// (shake, touch the throw control, switch the view), each throw moving the
// hints on 2 s later, as the table takes a throw again; the view switch
// brings the closing panel, and 3 s later the tutorial marker file and
// "FirstTime", and 4 s after that the main menu; a tap on the closing panel
// goes there at once. Where no motion
// signal has ever arrived (motion refused, a computer), a throw by a tap
// does what the shake would have. A skip control ends it at once. Shares
// its object with the throw controller and the shake detector, which call it.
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
    int step_ = 0;                // the step last performed: 1 shake, 2 touch, 3 view switch
    RoutineHandle waiter_;        // the waiter started last
    bool shakeStepByTap_ = false; // a tap did the shake's step: a later shake changes nothing
    // Filler for the marker file; only the file's existence matters.
    std::string markerFiller_ =
        "Qm4Rt8Vz2L kHy7Ds3Nw9 PcUb5Xe1Gj 6FaZo0Ki8T m4SrWq2Lb7 Ec3YnJv9Hd 5Pu1OxMg6F s2Ia8CkT3";

  public:
    // The next hint after a throw: as the throw guard ends, when the table
    // takes the throw it asks for (and the dice have about landed).
    static constexpr int kNextHintSeconds = 2;
    // After the view switch, until the tutorial is marked done.
    static constexpr int kClosingSeconds = 3;

    void Start() override;

    void OnShake() override;
    void OnTouch();
    void OnTopView() override;
    void Skip();
    // A tap on the table or the throw control, just before it throws.
    void OnTapThrow();
    // The closing panel's tap: the tutorial is done, on to the menu now.
    void FinishNow();

    int Step() const { return step_; }
    void OnCloned(const CloneMap& m) override;

  private:
    Routine NextHintAfter(int seconds);
    void MarkDone();
};

} // namespace velkoda
