#pragma once
// The throw controller of the table scenes "Lawkal", "Anline" and
// "Tutorial": a throw request becomes six dice pushed onto the table (local)
// or the recorded throw that the server's number selects (online). Around the
// throw it keeps the 2 s guard, the cover, the top view, the sound switch,
// the red opponent screen and the online turn controls.
#include "platform/engine/Animator.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ui.h"

#include <array>
#include <span>
#include <string>

namespace velkoda {

class ObjectContainer;
class ThemeManager;
class QuiltoOnlineMethodAdjuster;

class ButtonHandler : public Behaviour<ButtonHandler> {
  public:
    GameObject* Dice = nullptr; // the die template
    Button* ScreenClickBtn = nullptr;
    std::array<GameObject*, 6> ThrowPosition{};

  private:
    float speed = 1.2f;

  public:
    GameObject* Cover = nullptr;
    Toggle* SoundButton = nullptr;

  private:
    std::string SceneName;

  public:
    GameObject* QuiltoParent = nullptr;
    std::array<GameObject*, 6> QuiltoDice{};

  private:
    ObjectContainer* Details = nullptr;

  public:
    Animator* Quiltoanimator = nullptr;
    Image* PlayBtn = nullptr;
    Label* textPrint = nullptr;
    ThemeManager* themeManager = nullptr;
    GameObject* AnimatorRedOpponentScreen = nullptr;
    QuiltoOnlineMethodAdjuster* quiltoOnlineMethodAdjuster = nullptr;
    GameObject* WaitingforOpponentOption = nullptr;

  private:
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

  private:
    int performer = 0;

  public:
    int ObjectNumber = 0;

  private:
    RoutineHandle redScreen;
    int OrthoMode = 0;
    bool IsMute = false;
    bool ButtonClickController = false;

  public:
    void Start() override;

    void ButtonClicked();
    void Shuffle(std::span<int> dlist);
    Routine ButtonClickRest();
    Routine WaitforSomeTime();
    Routine WaitforAnline();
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
    ObjectContainer* Container() const { return Details; }

    void OnCloned(const CloneMap& m) override;

  private:
    bool Online() const;
    void LocalThrow();
    void OnlineThrow();
};

} // namespace velkoda
