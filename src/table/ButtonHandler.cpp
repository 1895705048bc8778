#include "table/ButtonHandler.h"

#include "common/ObjectContainer.h"
#include "platform/engine/World.h"
#include "settings/ThemeManager.h"
#include "table/DiceFadeOut.h"
#include "table/DiceThrow.h"
#include "table/JoinedDiceBurst.h"
#include "table/QuiltoOnlineMethodAdjuster.h"
#include "table/RecordedThrows.h"
#include "table/TablePhysics.h"

#include <cmath>

namespace velkoda {

namespace {
void SetActive(GameObject* o, bool on) {
    if (o) o->SetActive(on);
}

// A die standing ready below its launch point: lying on the cloth, turned
// by the least angle that brings the side pointing most up at launch
// straight up (so each die still shows the face it is launched with).
void StandBelow(GameObject* die, const GameObject* launch) {
    if (!die || !launch) return;
    const Quat r = launch->GetTransform().Rotation();
    const Vec3 up = r * UpAxis(r);
    const Vec3 axis = Cross(up, Vec3::Up());
    Quat level = r;
    if (axis.SqrMagnitude() > 1e-8f) {
        const float degrees = std::acos(std::fmin(1.0f, up.y)) * 180.0f / 3.14159265358979f;
        level = (Quat::AngleAxis(degrees, axis) * r).Normalized();
    }
    Vec3 at = launch->GetTransform().Position();
    at.y = table::TablePhysics::kDieHalfExtents.y;
    die->GetTransform().SetPositionAndRotation(at, level);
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

    // Until the first throw the six dice lie ready on the cloth below their
    // launch points; each throw starts them from the launch points.
    for (std::size_t i = 0; i < 6; ++i)
        StandBelow(QuiltoDice[i], ThrowPosition[i]);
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
        // The friend throws first: the opponent-turn indicator, which holds
        // the red screen a tap brings up, shows from the start.
        if (AnimatorRedOpponentScreen) SetActive(AnimatorRedOpponentScreen->Parent(), true);
    }
}

// The tutorial's table always plays locally: the container it finds may be
// the menu's survivor, still set for the last online game.
bool ButtonHandler::Online() const {
    return Details && Details->MyType == "Anline" && SceneName != "Tutorial";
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
            if (die) {
                DiceFadeOut::Leave(world, *die); // seen fading, gone for the game
                world.Destroy(*die);
            }
            die = nullptr;
        }
    }
    if (!Dice) return;
    for (std::size_t i = 0; i < 6; ++i) {
        ShuffleForDie();
        const Transform* at = ThrowPosition[i] ? &ThrowPosition[i]->GetTransform() : nullptr;
        const Quat turned = table::LaunchRotation(at ? at->Rotation() : Quat{}, world.Rng());
        GameObject& die = world.Instantiate(*Dice, at ? at->Position() : Vec3{}, turned);
        // The template stays switched off in the scene; its copies play.
        die.SetActive(true);
        Launch(i, die);
    }
    StartRoutine(WaitforSomeTime());
}

void ButtonHandler::OnlineThrow() {
    if (Quiltoanimator) Quiltoanimator->Object().SetActive(false);
    if (PlayBtn) PlayBtn->Object().SetActive(false);
    for (std::size_t i = 0; i < 6; ++i) {
        GameObject* die = QuiltoDice[i];
        if (!die) continue;
        MoveTo(die, ThrowPosition[i]);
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

Routine ButtonHandler::ButtonClickRest() {
    co_await WaitSeconds(2);
    ButtonClickController = false;
}

Routine ButtonHandler::WaitforAnline() {
    performer = 0;
    co_await WaitSeconds(6);
    performer = 1;
    if (MyState != OnlineAdmin && quiltoOnlineMethodAdjuster)
        SetActive(quiltoOnlineMethodAdjuster->ClientQuiltoButtonOption, true);
    CheckButtonState();
}

} // namespace velkoda
