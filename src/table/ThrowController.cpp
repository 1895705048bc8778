#include "table/ThrowController.h"
#include "common/SceneNames.h"

#include "common/CrossSceneRecord.h"
#include "platform/engine/World.h"
#include "settings/TableSettingsPanel.h"
#include "table/DiceFadeOut.h"
#include "table/DiceThrow.h"
#include "table/DieBody.h"
#include "table/OnlineSymbolDisplays.h"
#include "table/RecordedThrows.h"
#include "table/TablePhysics.h"

#include <cmath>

namespace velkoda {

namespace {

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

void ThrowController::Start() {
    StartTable();
    World& world = GetWorld();
    // No container (a table scene started on its own) counts as local play.
    record_ = CrossSceneRecord::Find(world);
    CheckWiring("ThrowController",
                {{"cover", cover}, {"tableTapControl", tableTapControl}, {"soundToggle", soundToggle}});
    if (!Online()) {
        CheckWiring("ThrowController", {{"dieTemplate", dieTemplate}});
        return; // the local and tutorial tables prepare nothing more
    }
    CheckWiring("ThrowController", {{"recordedDiceParent", recordedDiceParent},
                                    {"throwControl", throwControl},
                                    {"opponentTurnScreen", opponentTurnScreen},
                                    {"waitingForSymbol", waitingForSymbol},
                                    {"symbolDisplays", symbolDisplays},
                                    {"settingsPanel", settingsPanel}});

    // Until the first throw the six dice lie ready on the cloth below their
    // launch points; each throw starts them from the launch points.
    for (std::size_t i = 0; i < 6; ++i)
        StandBelow(sceneDice[i], launchPoints[i]);
    if (settingsPanel) settingsPanel->onlineTable = 1;
    if (recordedDiceParent) recordedThrowAnimator = recordedDiceParent->GetComponent<Animator>();
    if (recordedThrowAnimator) recordedThrowAnimator->Object().SetActive(false);
    controlsReady = 1;
    myPlayer = record_->playerNumber;
    if (record_->playerNumber == 1) {
        SetActive(waitingForSymbol, true);
        if (tableTapControl) tableTapControl->interactable = false;
        if (throwControl) throwControl->Object().SetActive(true);
    } else {
        SetActive(waitingForSymbol, false);
        if (throwControl) throwControl->Object().SetActive(false);
        // The friend throws first: the opponent-turn indicator, which holds
        // the red screen a tap brings up, shows from the start.
        if (opponentTurnScreen) SetActive(opponentTurnScreen->Parent(), true);
    }
}

// The tutorial's table always plays locally: the container it finds may be
// the menu's survivor, still set for the last online game.
bool ThrowController::Online() const {
    return record_ && record_->mode == mode::kOnline && sceneName != scene::kTutorial;
}

void ThrowController::RequestThrow() {
    if (throwGuard) return; // inside the 2 s guard: a shake burst is one throw
    ShowPerspectiveView();
    throwGuard = true;
    StartRoutine(ThrowGuardTimer());
    SetActive(cover, false);
    if (Online())
        OnlineThrow();
    else
        LocalThrow();
}

void ThrowController::LocalThrow() {
    World& world = GetWorld();
    if (thrownDice[0]) {
        for (GameObject*& die : thrownDice) {
            if (die) {
                DiceFadeOut::Leave(world, *die); // seen fading, gone for the game
                world.Destroy(*die);
            }
            die = nullptr;
        }
    }
    if (!dieTemplate) return;
    for (std::size_t i = 0; i < 6; ++i) {
        ShuffleForDie();
        const Transform* at = launchPoints[i] ? &launchPoints[i]->GetTransform() : nullptr;
        const Quat turned = table::LaunchRotation(at ? at->Rotation() : Quat{}, world.Rng());
        GameObject& die = world.Instantiate(*dieTemplate, at ? at->Position() : Vec3{}, turned);
        // The template stays switched off in the scene; its copies play.
        die.SetActive(true);
        Launch(i, die);
    }
    StartRoutine(HideCoverBriefly());
    AnnounceFaces(false);
}

void ThrowController::OnlineThrow() {
    if (recordedThrowAnimator) recordedThrowAnimator->Object().SetActive(false);
    if (throwControl) throwControl->Object().SetActive(false);
    for (std::size_t i = 0; i < 6; ++i) {
        GameObject* die = sceneDice[i];
        if (!die) continue;
        MoveTo(die, launchPoints[i]);
        if (recordedDiceParent) die->SetParent(recordedDiceParent, true);
        if (auto* burst = die->GetComponent<DieBody>()) burst->muted = muted;
    }
    if (recordedThrowAnimator) {
        // Switching the object on again starts the recorded throw afresh.
        recordedThrowAnimator->Object().SetActive(true);
        recordedThrowAnimator->SetInteger("Charming", throwNumber < 100 ? throwNumber : throwNumber - 100);
    }
    if (presentationRoutine.IsRunning()) StopRoutine(presentationRoutine);
    presentationRoutine = StartRoutine(PresentRecordedThrow());
}

Routine ThrowController::ThrowGuardTimer() {
    co_await WaitSeconds(2);
    throwGuard = false;
}

Routine ThrowController::PresentRecordedThrow() {
    controlsReady = 0;
    co_await WaitSeconds(6);
    controlsReady = 1;
    AnnounceFaces(true); // where the recording has laid the dice
    if (myPlayer != thrower && symbolDisplays) SetActive(symbolDisplays->symbolChoice, true);
    RefreshTurnControls();
}

} // namespace velkoda
