#include "table/ButtonHandler.h"

#include "common/ObjectContainer.h"
#include "online/QuiltoOnlineMethodAdjuster.h"
#include "platform/engine/Scene3D.h"
#include "platform/engine/World.h"
#include "settings/ThemeManager.h"
#include "table/DiceThrow.h"
#include "table/JoinedDiceBurst.h"
#include "tutorial/TutorialHandler.h"

namespace velkoda {

namespace {
void SetActive(GameObject* o, bool on) {
    if (o) o->SetActive(on);
}
} // namespace

void ButtonHandler::Start() {
    World& world = GetWorld();
    world.Prefs().SetInt("StartPack", 1);
    SceneName = world.ActiveSceneName();
    TempObj = {};
    // No container (a table scene started on its own) counts as local play.
    Details = ObjectContainer::Find(world);
    if (!Online()) return; // the local and tutorial tables prepare nothing more

    for (std::size_t i = 0; i < 6; ++i)
        if (QuiltoDice[i] && ThrowPosition[i])
            QuiltoDice[i]->GetTransform().SetPositionAndRotation(ThrowPosition[i]->GetTransform().Position(),
                                                                 ThrowPosition[i]->GetTransform().Rotation());
    if (themeManager) themeManager->OnlineOrOffline = 1;
    if (QuiltoParent) Quiltoanimator = QuiltoParent->GetComponent<Animator>();
    if (Quiltoanimator) Quiltoanimator->Object().SetActive(false);
    performer = 1;
    MyState = Details->Type;
    if (Details->Type == 1) {
        SetActive(WaitingforOpponentOption, true);
        if (ScreenClickBtn) ScreenClickBtn->interactable = false;
        if (PlayBtn) PlayBtn->Object().SetActive(true);
    } else {
        SetActive(WaitingforOpponentOption, false);
        if (PlayBtn) PlayBtn->Object().SetActive(false);
    }
}

bool ButtonHandler::Online() const {
    return Details && Details->MyType == "Anline";
}

void ButtonHandler::ButtonClicked() {
    if (ButtonClickController) return; // inside the 2 s guard: a shake burst is one throw
    PerspectiveCamera();
    ButtonClickController = true;
    StartRoutine(ButtonClickRest());
    SetActive(Cover, false);
    if (Online())
        OnlineThrow();
    else
        LocalThrow();
}

void ButtonHandler::LocalThrow() {
    World& world = GetWorld();
    if (TempObj[0]) {
        for (GameObject*& die : TempObj) {
            if (die) world.Destroy(*die);
            die = nullptr;
        }
    }
    if (!Dice) return;
    for (std::size_t i = 0; i < 6; ++i) {
        Shuffle(ForceRange);
        Shuffle(UpTorqueRange);
        Shuffle(RightTorqueRange);
        const Transform* at = ThrowPosition[i] ? &ThrowPosition[i]->GetTransform() : nullptr;
        GameObject& die =
            world.Instantiate(*Dice, at ? at->Position() : Vec3{}, at ? at->Rotation() : Quat{});
        // The template stays switched off in the scene; its copies play.
        die.SetActive(true);
        if (auto* body = die.GetComponent<Rigidbody>())
            table::LaunchDie(*body, ForceRange[i], UpTorqueRange[i], RightTorqueRange[i], speed);
        die.SetName("Dice " + std::to_string(i + 1));
        TempObj[i] = &die;
        StartRoutine(WaitforSomeTime());
        if (auto* burst = die.GetComponent<JoinedDiceBurst>()) burst->MuteGame = IsMute;
    }
    StartRoutine(WaitforSomeTime());
}

void ButtonHandler::OnlineThrow() {
    if (Quiltoanimator) Quiltoanimator->Object().SetActive(false);
    if (PlayBtn) PlayBtn->Object().SetActive(false);
    for (std::size_t i = 0; i < 6; ++i) {
        GameObject* die = QuiltoDice[i];
        if (!die) continue;
        if (ThrowPosition[i])
            die->GetTransform().SetPositionAndRotation(ThrowPosition[i]->GetTransform().Position(),
                                                       ThrowPosition[i]->GetTransform().Rotation());
        if (QuiltoParent) die->SetParent(QuiltoParent, true);
        if (auto* burst = die->GetComponent<JoinedDiceBurst>()) burst->MuteGame = IsMute;
    }
    if (Quiltoanimator) {
        // Switching the object on again starts the recorded throw afresh.
        Quiltoanimator->Object().SetActive(true);
        Quiltoanimator->SetInteger("Charming", number < 100 ? number : number - 100);
    }
    if (AnimationRoutine.IsRunning()) StopRoutine(AnimationRoutine);
    AnimationRoutine = StartRoutine(WaitforAnline());
}

void ButtonHandler::Shuffle(std::span<int> dlist) {
    table::ShuffleInPlace(dlist, GetWorld().Rng());
}

Routine ButtonHandler::ButtonClickRest() {
    co_await WaitSeconds(2);
    ButtonClickController = false;
}

Routine ButtonHandler::WaitforSomeTime() {
    SetActive(Cover, false);
    co_await WaitSeconds(1.5);
    SetActive(Cover, true);
}

Routine ButtonHandler::WaitforAnline() {
    performer = 0;
    co_await WaitSeconds(6);
    performer = 1;
    if (MyState != OnlineAdmin && quiltoOnlineMethodAdjuster)
        SetActive(quiltoOnlineMethodAdjuster->ClientQuiltoButtonOption, true);
    CheckButtonState();
}

void ButtonHandler::PerspectiveCamera() {
    if (Camera* cam = Camera::Main(GetWorld())) cam->orthographic = false;
    OrthoMode = 0;
}

void ButtonHandler::OrthoModeCamera() {
    if (Repeat) {
        Camera* cam = Camera::Main(GetWorld());
        if (OrthoMode == 1) {
            OrthoMode = 0;
            if (cam) cam->orthographic = false;
        } else {
            OrthoMode = 1;
            if (cam) cam->orthographic = true;
        }
    }
    if (GetWorld().ActiveSceneName() == "Tutorial")
        if (auto* tutorial = GetComponent<TutorialHandler>()) tutorial->PerformStraighView();
}

void ButtonHandler::SoundButtonFunction() {
    if (SoundButton) IsMute = !SoundButton->isOn;
}

void ButtonHandler::CheckButtonState() {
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

void ButtonHandler::PlayButton(int index) {
    if (index == 1) {
        SetActive(WaitingforOpponentOption, false);
        if (ScreenClickBtn) ScreenClickBtn->interactable = true;
    } else {
        if (ScreenClickBtn) ScreenClickBtn->interactable = false;
        if (PlayBtn) PlayBtn->Object().SetActive(false);
    }
}

bool ButtonHandler::StateGetter() const {
    return MyState == OnlineAdmin && performer == 1;
}

void ButtonHandler::ShowRedScreen() {
    if (redScreen.IsRunning()) {
        SetActive(AnimatorRedOpponentScreen, false);
        StopRoutine(redScreen);
    }
    redScreen = StartRoutine(RedScreenTimer());
}

Routine ButtonHandler::RedScreenTimer() {
    SetActive(AnimatorRedOpponentScreen, true);
    co_await WaitSeconds(1);
    SetActive(AnimatorRedOpponentScreen, false);
}

void ButtonHandler::OnCloned(const CloneMap& m) {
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
