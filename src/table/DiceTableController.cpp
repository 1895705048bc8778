/*
 * Carries out the steps both throw controllers build on. For a throw, the derived controller calls
 * ShuffleForDie, places the die, then calls Launch, which reads the fresh order, pushes the die
 * and records it in TempObj. The turn controls follow StateGetter, while the cover and the red
 * screen run on timed routines.
 */
#include "table/DiceTableController.h"

#include "platform/engine/Rigidbody.h"
#include "platform/engine/Scene3D.h"
#include "platform/engine/World.h"
#include "table/DiceThrow.h"
#include "table/JoinedDiceBurst.h"
#include "table/QuiltoOnlineMethodAdjuster.h"
#include "table/TableGuide.h"

namespace velkoda {

namespace {
void SetActive(GameObject* o, bool on) {
    if (o) o->SetActive(on);
}
} // namespace

void DiceTableController::MoveTo(GameObject* o, const GameObject* at) {
    if (o && at)
        o->GetTransform().SetPositionAndRotation(at->GetTransform().Position(),
                                                 at->GetTransform().Rotation());
}

// Reordering whole tables lets any of the 30 forces land in slot i, though Launch reads only slots
// 0 to 5.
void DiceTableController::ShuffleForDie() {
    Shuffle(ForceRange);
    Shuffle(UpTorqueRange);
    Shuffle(RightTorqueRange);
}

void DiceTableController::Launch(std::size_t i, GameObject& die) {
    // With entries 100, -10 and -40 and speed 1.2, the push is 120 along +X and the torques are -4
    // and -9.6.
    if (auto* body = die.GetComponent<Rigidbody>())
        table::LaunchDie(*body, ForceRange[i], UpTorqueRange[i], RightTorqueRange[i], speed);
    // The table zones tag only objects whose name contains "Dice"; index 0 becomes "Dice 1".
    die.SetName("Dice " + std::to_string(i + 1));
    TempObj[i] = &die;
    StartRoutine(WaitforSomeTime());
    if (auto* burst = die.GetComponent<JoinedDiceBurst>()) burst->MuteGame = IsMute;
}

void DiceTableController::Shuffle(std::span<int> dlist) {
    table::ShuffleInPlace(dlist, GetWorld().Rng());
}

Routine DiceTableController::WaitforSomeTime() {
    SetActive(Cover, false);
    co_await WaitSeconds(1.5);
    SetActive(Cover, true);
}

void DiceTableController::PerspectiveCamera() {
    if (Camera* cam = Camera::Main(GetWorld())) cam->orthographic = false;
    OrthoMode = 0;
}

void DiceTableController::OrthoModeCamera() {
    if (Repeat) {
        OrthoMode = OrthoMode == 1 ? 0 : 1;
        if (Camera* cam = Camera::Main(GetWorld())) cam->orthographic = OrthoMode == 1;
    }
    // The guide is told even when Repeat is false and the view stays as it was.
    if (GetWorld().ActiveSceneName() == "Tutorial")
        if (auto* guide = GetComponent<TableGuide>()) guide->PerformStraighView();
}

void DiceTableController::SoundButtonFunction() {
    if (SoundButton) IsMute = !SoundButton->isOn;
}

void DiceTableController::CheckButtonState() {
    // The parent is switched here, because RedScreenTimer turns the red screen itself on and off,
    // and a child shows only under an active parent.
    GameObject* indicator = AnimatorRedOpponentScreen ? AnimatorRedOpponentScreen->Parent() : nullptr;
    if (StateGetter()) {
        SetActive(WaitingforOpponentOption, true);
        if (PlayBtn) PlayBtn->Object().SetActive(true);
        if (ScreenClickBtn) ScreenClickBtn->interactable = false;
        SetActive(indicator, false);
    } else {
        SetActive(WaitingforOpponentOption, false);
        if (PlayBtn) PlayBtn->Object().SetActive(false);
        SetActive(indicator, true);
        // Taps on the table reach the game on the other player's turn too:
        // they show the red opponent screen instead of throwing.
        if (ScreenClickBtn) ScreenClickBtn->interactable = true;
    }
}

void DiceTableController::PlayButton(int index) {
    if (index == 1) {
        SetActive(WaitingforOpponentOption, false);
        if (ScreenClickBtn) ScreenClickBtn->interactable = true;
    } else {
        if (ScreenClickBtn) ScreenClickBtn->interactable = false;
        if (PlayBtn) PlayBtn->Object().SetActive(false);
    }
}

bool DiceTableController::StateGetter() const {
    return MyState == OnlineAdmin && performer == 1;
}

void DiceTableController::ShowRedScreen() {
    // A second call restarts the full second: after calls at 0 and 0.6 s the screen hides at 1.6
    // s, where the first timer, left running, would hide it at 1 s.
    if (redScreen.IsRunning()) {
        SetActive(AnimatorRedOpponentScreen, false);
        StopRoutine(redScreen);
    }
    redScreen = StartRoutine(RedScreenTimer());
}

Routine DiceTableController::RedScreenTimer() {
    SetActive(AnimatorRedOpponentScreen, true);
    co_await WaitSeconds(1);
    SetActive(AnimatorRedOpponentScreen, false);
}

// A copied controller still points at the original's objects; the map redirects these pointers to
// the clone's own.
void DiceTableController::OnCloned(const CloneMap& m) {
    Dice = m.Map(Dice);
    ScreenClickBtn = m.MapComponent(ScreenClickBtn);
    for (auto& p : ThrowPosition)
        p = m.Map(p);
    Cover = m.Map(Cover);
    SoundButton = m.MapComponent(SoundButton);
    QuiltoParent = m.Map(QuiltoParent);
    for (auto& d : QuiltoDice)
        d = m.Map(d);
    Quiltoanimator = m.MapComponent(Quiltoanimator);
    PlayBtn = m.MapComponent(PlayBtn);
    textPrint = m.MapComponent(textPrint);
    AnimatorRedOpponentScreen = m.Map(AnimatorRedOpponentScreen);
    WaitingforOpponentOption = m.Map(WaitingforOpponentOption);
}

} // namespace velkoda
