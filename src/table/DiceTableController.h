#pragma once
// What the two throw controllers share: the local table's `ThrowController`
// and the learning table's `LearningThrowController` are near-twins.
// Here are their common fields, the force
// tables, and the operations that behave the same on both: the shuffle, the
// cover, the camera views, the sound switch, the online turn controls and
// the red opponent screen.
#include "platform/engine/Animator.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ui.h"

#include <array>
#include <span>
#include <string>

namespace velkoda {

class TableSettingsPanel;
class OnlineSymbolDisplays;

class DiceTableController : public Component {
  public:
    // Set by the scene.
    GameObject* dieTemplate = nullptr; // the local table copies it for every throw
    Button* tableTapControl = nullptr; // the full-screen control a tap on the table presses
    std::array<GameObject*, 6> launchPoints{};
    GameObject* cover = nullptr;
    Toggle* soundToggle = nullptr;
    GameObject* recordedDiceParent = nullptr; // the online table's animated dice
    std::array<GameObject*, 6> sceneDice{};   // the dice the scene itself holds (online, learning table)
    Animator* recordedThrowAnimator = nullptr;
    Image* throwControl = nullptr;
    TableSettingsPanel* settingsPanel = nullptr;
    GameObject* opponentTurnScreen = nullptr;
    OnlineSymbolDisplays* symbolDisplays = nullptr;
    GameObject* waitingForSymbol = nullptr;

    // The online turn: this phone's player number, the player who holds the
    // throw and the number of the recorded throw to play next.
    int myPlayer = 0;
    int thrower = 1;
    int throwNumber = 51;

  protected:
    float forceScale = 1.2f;
    std::string sceneName;
    std::array<GameObject*, 6> thrownDice{};
    std::array<int, 30> forces{100, 142, 90,  160, 200, 180, 50,  140, 210, 150, 160, 115, 162, 185, 105,
                               214, 222, 175, 165, 111, 142, 152, 195, 125, 163, 146, 60,  90,  117, 184};
    std::array<int, 22> upTorques{-10, -24, -14, 8,  10,  14, -20, 0,  -70, 90,  40,
                                  24,  17,  -90, 40, -80, 55, 40,  65, -85, -12, -65};
    std::array<int, 25> rightTorques{-40,  -20, -122, -120, 55,  0,   -40, 90, 50, 150, 75, -190, 130,
                                     -144, 30,  -140, 65,   110, 200, 63,  56, 80, 90,  77, -70};
    bool topViewAllowed = true;
    RoutineHandle presentationRoutine;
    int controlsReady = 0; // 0 while a recorded throw is presented, else 1
    RoutineHandle opponentScreenRoutine;
    int topView = 0;
    bool muted = false;
    bool throwGuard = false;

  public:
    // Space throws, as a tap on the table would (a panel over the table
    // takes it, as it takes the tap).
    void Update() override;
    void Shuffle(std::span<int> values);
    Routine HideCoverBriefly();
    void ShowPerspectiveView();
    void ToggleTopView();
    void ApplySoundToggle();
    void RefreshTurnControls();
    void SetThrowOpen(int index);
    bool HoldsThrow() const;
    void ShowOpponentTurnScreen();
    Routine OpponentTurnScreenTimer();
    // The faces the dice show, in die order ("sun, sun, moon, leaf, anchor,
    // star"): the thrown dice, or the scene's own.
    std::string FacesText() const;
    // Says the faces once every die has come to rest, and again should a
    // die be flung up and land on another face, until the next throw
    // (`atOnce`: now, for dice a recording has put down).
    void AnnounceFaces(bool atOnce);

    // Read-only views of the private state, for the table's tests and tools.
    const std::array<GameObject*, 6>& ThrownDice() const { return thrownDice; }
    const std::array<int, 30>& ForceValues() const { return forces; }
    const std::array<int, 22>& UpTorqueValues() const { return upTorques; }
    const std::array<int, 25>& RightTorqueValues() const { return rightTorques; }
    bool GuardActive() const { return throwGuard; }
    bool Muted() const { return muted; }
    int InTopView() const { return topView; }
    int ControlsReady() const { return controlsReady; }

    void OnCloned(const CloneMap& m) override;

  protected:
    // What every table does as its scene starts: the start pack marked as
    // seen, the scene's name kept, no throw yet, Space kept for throwing.
    void StartTable();
    // Die i of a throw, already at its launch point: the three reshuffles
    // happened; push and spin it, name it, keep it, hide the cover.
    void Launch(std::size_t i, GameObject& die);
    // Puts `o` at the world pose of `at`.
    static void MoveTo(GameObject* o, const GameObject* at);
    void ShuffleForDie();

  private:
    Routine AnnounceFacesAtRest();
    const std::array<GameObject*, 6>& ShownDice() const { return thrownDice[0] ? thrownDice : sceneDice; }
    RoutineHandle facesRoutine_;
};

} // namespace velkoda
