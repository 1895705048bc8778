#include "table/ButtonHandlerForDiceLearning.h"

#include "online/QuiltoOnlineMethodAdjuster.h"
#include "platform/engine/Scene3D.h"
#include "platform/engine/World.h"
#include "table/DiceThrow.h"
#include "table/JoinedDiceBurst.h"
#include "tutorial/TutorialHandler.h"

namespace velkoda {

namespace {
void SetActive(GameObject* o, bool on) {
    if (o) o->SetActive(on);
}
void MoveTo(GameObject* o, const GameObject* at) {
    if (o && at)
        o->GetTransform().SetPositionAndRotation(at->GetTransform().Position(),
                                                 at->GetTransform().Rotation());
}
} // namespace

void ButtonHandlerForDiceLearning::Start() {
    World& world = GetWorld();
    world.Prefs().SetInt("StartPack", 1);
    SceneName = world.ActiveSceneName();
    TempObj = {};
    for (std::size_t i = 0; i < 6; ++i)
        MoveTo(QuiltoDice[i], ThrowPosition[i]);
    if (QuiltoParent) Quiltoanimator = QuiltoParent->GetComponent<Animator>();
    ButtonClicked(); // the learning table throws at once
}

void ButtonHandlerForDiceLearning::ButtonClicked() {
    PerspectiveCamera();
    SetActive(Cover, false);
    for (std::size_t i = 0; i < 6; ++i) {
        Shuffle(ForceRange);
        Shuffle(UpTorqueRange);
        Shuffle(RightTorqueRange);
        GameObject* die = QuiltoDice[i];
        if (!die) continue;
        // The scene die itself goes back to its launch point, keeping
        // whatever velocity it still has.
        MoveTo(die, ThrowPosition[i]);
        if (auto* body = die->GetComponent<Rigidbody>())
            table::LaunchDie(*body, ForceRange[i], UpTorqueRange[i], RightTorqueRange[i], speed);
        die->SetName("Dice " + std::to_string(i + 1));
        TempObj[i] = die;
        StartRoutine(WaitforSomeTime());
        if (auto* burst = die->GetComponent<JoinedDiceBurst>()) burst->MuteGame = IsMute;
    }
}

void ButtonHandlerForDiceLearning::Shuffle(std::span<int> dlist) {
    table::ShuffleInPlace(dlist, GetWorld().Rng());
}

Routine ButtonHandlerForDiceLearning::WaitforSomeTime() {
    SetActive(Cover, false);
    co_await WaitSeconds(1.5);
    SetActive(Cover, true);
}

void ButtonHandlerForDiceLearning::PerspectiveCamera() {
    if (Camera* cam = Camera::Main(GetWorld())) cam->orthographic = false;
    OrthoMode = 0;
}

void ButtonHandlerForDiceLearning::OrthoModeCamera() {
    if (Repeat) {
        Camera* cam = Camera::Main(GetWorld());
        OrthoMode = OrthoMode == 1 ? 0 : 1;
        if (cam) cam->orthographic = OrthoMode == 1;
    }
    if (GetWorld().ActiveSceneName() == "Tutorial")
        if (auto* tutorial = GetComponent<TutorialHandler>()) tutorial->PerformStraighView();
}

void ButtonHandlerForDiceLearning::SoundButtonFunction() {
    if (SoundButton) IsMute = !SoundButton->isOn;
}

void ButtonHandlerForDiceLearning::CheckButtonState() {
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
    }
}

void ButtonHandlerForDiceLearning::PlayButton(int index) {
    if (index == 1) {
        SetActive(WaitingforOpponentOption, false);
        if (ScreenClickBtn) ScreenClickBtn->interactable = true;
    } else {
        if (ScreenClickBtn) ScreenClickBtn->interactable = false;
        if (PlayBtn) PlayBtn->Object().SetActive(false);
    }
}

bool ButtonHandlerForDiceLearning::StateGetter() const {
    return MyState == OnlineAdmin && performer == 1;
}

void ButtonHandlerForDiceLearning::ShowRedScreen() {
    if (redScreen.IsRunning()) {
        SetActive(AnimatorRedOpponentScreen, false);
        StopRoutine(redScreen);
    }
    redScreen = StartRoutine(RedScreenTimer());
}

Routine ButtonHandlerForDiceLearning::RedScreenTimer() {
    SetActive(AnimatorRedOpponentScreen, true);
    co_await WaitSeconds(1);
    SetActive(AnimatorRedOpponentScreen, false);
}

void ButtonHandlerForDiceLearning::OnCloned(const CloneMap& m) {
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
