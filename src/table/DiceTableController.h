#pragma once
// What the two throw controllers share: the local table's `ButtonHandler`
// and the learning table's `ButtonHandlerForDiceLearning` are near-twins.
// Here are their common fields (in the game's declaration order), the force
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

class ThemeManager;
class QuiltoOnlineMethodAdjuster;

class DiceTableController : public Component {
  public:
    GameObject* Dice = nullptr; // the die template
    Button* ScreenClickBtn = nullptr;
    std::array<GameObject*, 6> ThrowPosition{};

  protected:
    float speed = 1.2f;

  public:
    GameObject* Cover = nullptr;
    Toggle* SoundButton = nullptr;

  protected:
    std::string SceneName;

  public:
    GameObject* QuiltoParent = nullptr;
    std::array<GameObject*, 6> QuiltoDice{};

    Animator* Quiltoanimator = nullptr;
    Image* PlayBtn = nullptr;
    Label* textPrint = nullptr;
    ThemeManager* themeManager = nullptr;
    GameObject* AnimatorRedOpponentScreen = nullptr;
    QuiltoOnlineMethodAdjuster* quiltoOnlineMethodAdjuster = nullptr;
    GameObject* WaitingforOpponentOption = nullptr;

  protected:
    std::array<GameObject*, 6> TempObj{};
    std::array<int, 30> ForceRange{100, 142, 90,  160, 200, 180, 50,  140, 210, 150, 160, 115, 162, 185, 105,
                                   214, 222, 175, 165, 111, 142, 152, 195, 125, 163, 146, 60,  90,  117, 184};
    std::array<int, 22> UpTorqueRange{-10, -24, -14, 8,  10,  14, -20, 0,  -70, 90,  40,
                                      24,  17,  -90, 40, -80, 55, 40,  65, -85, -12, -65};
    std::array<int, 25> RightTorqueRange{-40,  -20, -122, -120, 55,  0,   -40, 90, 50, 150, 75, -190, 130,
                                         -144, 30,  -140, 65,   110, 200, 63,  56, 80, 90,  77, -70};
    bool Repeat = true;
    RoutineHandle AnimationRoutine;

  public:
    int MyState = 0;
    int OnlineAdmin = 1;
    int number = 51;

  protected:
    int performer = 0;

  public:
    int ObjectNumber = 0;

  protected:
    RoutineHandle redScreen;
    int OrthoMode = 0;
    bool IsMute = false;
    bool ButtonClickController = false;

  public:
    void Shuffle(std::span<int> dlist);
    Routine WaitforSomeTime();
    void PerspectiveCamera();
    void OrthoModeCamera();
    void SoundButtonFunction();
    void CheckButtonState();
    void PlayButton(int index);
    bool StateGetter() const;
    void ShowRedScreen();
    Routine RedScreenTimer();

    // Read-only views of the private state, for the table's tests and tools.
    const std::array<GameObject*, 6>& ThrownDice() const { return TempObj; }
    const std::array<int, 30>& ForceValues() const { return ForceRange; }
    const std::array<int, 22>& UpTorqueValues() const { return UpTorqueRange; }
    const std::array<int, 25>& RightTorqueValues() const { return RightTorqueRange; }
    bool GuardActive() const { return ButtonClickController; }
    bool Muted() const { return IsMute; }
    int TopView() const { return OrthoMode; }
    int Performer() const { return performer; }

    void OnCloned(const CloneMap& m) override;

  protected:
    // Die i of a throw, already at its launch point: the three reshuffles
    // happened; push and spin it, name it, keep it, hide the cover.
    void Launch(std::size_t i, GameObject& die);
    // Puts `o` at the world pose of `at`.
    static void MoveTo(GameObject* o, const GameObject* at);
    void ShuffleForDie();
};

} // namespace velkoda
