/*
 * Carries a throw from scene start to the spoken result. StartTable clears the record of thrown
 * dice; then, for each die, ShuffleForDie must run before Launch, which reads the shuffled values
 * by die index and records the die. AnnounceFaces comes last and follows those dice through
 * ShownDice until they rest. The online turn runs beside this: HoldsThrow combines the player
 * numbers with controlsReady, and RefreshTurnControls and SetThrowOpen turn the answer into
 * visible and pressable controls.
 */
#include "table/DiceTableController.h"
#include "common/SceneNames.h"

#include "platform/engine/Rigidbody.h"
#include "platform/engine/Scene3D.h"
#include "platform/engine/World.h"
#include "table/DiceThrow.h"
#include "table/DieBody.h"
#include "table/FaceReader.h"
#include "table/OnlineSymbolDisplays.h"
#include "table/SymbolNames.h"
#include "table/TableGuide.h"

namespace velkoda {

void DiceTableController::StartTable() {
    World& world = GetWorld();
    world.Prefs().SetInt("StartPack", 1);
    sceneName = world.ActiveSceneName();
    // With slot 0 empty, ShownDice falls back to the scene's own dice until the first Launch fills
    // it.
    thrownDice = {};
    world.KeepKeyForScene(Key::Space); // Space throws here; Enter presses what has the focus
}

void DiceTableController::MoveTo(GameObject* o, const GameObject* at) {
    if (o && at)
        o->GetTransform().SetPositionAndRotation(at->GetTransform().Position(),
                                                 at->GetTransform().Rotation());
}

void DiceTableController::Update() {
    World& w = GetWorld();
    if (!tableTapControl || !w.GetInput().GetKeyDown(Key::Space)) return;
    if (auto* r = tableTapControl->Object().GetComponent<UiRect>()) {
        const Rect area = r->ScreenRect();
        // Asks what a pointer at the control's centre would hit, so a panel covering that point
        // blocks Space too. A control without a UiRect is clicked without this test.
        if (w.PointerTargetAt(area.CenterX(), area.CenterY()) != &tableTapControl->Object()) return;
    }
    tableTapControl->Click();
}

void DiceTableController::ShuffleForDie() {
    // The arrays are longer than the six dice, and Launch reads entry i of each, so only the first
    // six entries count. Shuffling again for each die draws its values from the whole array.
    Shuffle(forces);
    Shuffle(upTorques);
    Shuffle(rightTorques);
}

void DiceTableController::Launch(std::size_t i, GameObject& die) {
    if (auto* body = die.GetComponent<Rigidbody>())
        table::LaunchDie(*body, forces[i], upTorques[i], rightTorques[i], forceScale);
    die.SetName("Dice " + std::to_string(i + 1));
    thrownDice[i] = &die;
    StartRoutine(HideCoverBriefly());
    // The die gets the mute state here, so a later switch of the sound toggle reaches it only at
    // its next launch.
    if (auto* burst = die.GetComponent<DieBody>()) burst->muted = muted;
}

void DiceTableController::Shuffle(std::span<int> values) {
    table::ShuffleInPlace(values, GetWorld().Rng());
}

Routine DiceTableController::HideCoverBriefly() {
    SetActive(cover, false);
    co_await WaitSeconds(1.5);
    SetActive(cover, true);
}

void DiceTableController::ShowPerspectiveView() {
    if (Camera* cam = Camera::Main(GetWorld())) cam->orthographic = false;
    topView = 0;
}

void DiceTableController::ToggleTopView() {
    if (topViewAllowed) {
        topView = topView == 1 ? 0 : 1;
        if (Camera* cam = Camera::Main(GetWorld())) cam->orthographic = topView == 1;
    }
    // The guide is told of the press even when topViewAllowed is false and the view stays as it
    // was.
    if (GetWorld().ActiveSceneName() == scene::kTutorial)
        if (auto* guide = GetComponent<TableGuide>()) guide->OnTopView();
}

void DiceTableController::ApplySoundToggle() {
    if (soundToggle) muted = !soundToggle->isOn;
}

void DiceTableController::RefreshTurnControls() {
    GameObject* indicator = opponentTurnScreen ? opponentTurnScreen->Parent() : nullptr;
    if (HoldsThrow()) {
        SetActive(waitingForSymbol, true);
        if (throwControl) throwControl->Object().SetActive(true);
        // The thrower's taps stay blocked while the symbol is awaited; SetThrowOpen(1) lifts the
        // block and hides the waiting sign.
        if (tableTapControl) tableTapControl->interactable = false;
        SetActive(indicator, false);
    } else {
        SetActive(waitingForSymbol, false);
        if (throwControl) throwControl->Object().SetActive(false);
        SetActive(indicator, true);
        // Taps on the table reach the game on the other player's turn too:
        // they show the red opponent screen instead of throwing.
        if (tableTapControl) tableTapControl->interactable = true;
    }
}

void DiceTableController::SetThrowOpen(int index) {
    if (index == 1) {
        SetActive(waitingForSymbol, false);
        if (tableTapControl) tableTapControl->interactable = true;
    } else {
        if (tableTapControl) tableTapControl->interactable = false;
        if (throwControl) throwControl->Object().SetActive(false);
    }
}

bool DiceTableController::HoldsThrow() const {
    return myPlayer == thrower && controlsReady == 1;
}

void DiceTableController::ShowOpponentTurnScreen() {
    // The old timer has to stop first: with calls at 0 s and 0.6 s it would hide the new screen at
    // 1 s instead of 1.6 s.
    if (opponentScreenRoutine.IsRunning()) {
        SetActive(opponentTurnScreen, false);
        StopRoutine(opponentScreenRoutine);
    }
    opponentScreenRoutine = StartRoutine(OpponentTurnScreenTimer());
}

Routine DiceTableController::OpponentTurnScreenTimer() {
    SetActive(opponentTurnScreen, true);
    co_await WaitSeconds(1);
    SetActive(opponentTurnScreen, false);
}

std::string DiceTableController::FacesText() const {
    std::string out;
    for (GameObject* die : ShownDice()) {
        auto* faces = die ? die->GetComponent<FaceReader>() : nullptr;
        if (!faces) continue;
        if (!out.empty()) out += ", ";
        out += SymbolName(faces->UpFace());
    }
    return out;
}

void DiceTableController::AnnounceFaces(bool atOnce) {
    // Ends the watch on the previous throw, so two routines never announce the same dice.
    if (facesRoutine_.IsRunning()) StopRoutine(facesRoutine_);
    if (atOnce) {
        if (std::string faces = FacesText(); !faces.empty()) GetWorld().Announce(faces);
        return;
    }
    facesRoutine_ = StartRoutine(AnnounceFacesAtRest());
}

Routine DiceTableController::AnnounceFacesAtRest() {
    constexpr double kWatchSeconds = 30; // longer than any throw takes to settle
    const double end = GetWorld().Time().Seconds() + kWatchSeconds;
    // True only when all six slots hold a die whose body sleeps; one empty slot or one die without
    // a body keeps it false.
    auto atRest = [this] {
        int resting = 0;
        for (GameObject* die : ShownDice()) {
            auto* body = die ? die->GetComponent<Rigidbody>() : nullptr;
            if (!body || !body->IsSleeping()) return false;
            ++resting;
        }
        return resting > 0;
    };
    // Holds the last text spoken. If the dice settle, one is flung up and lands on the same face,
    // the text is equal and nothing is said; another face gives a new text and is announced.
    std::string said;
    auto over = [this, end] { return GetWorld().Time().Seconds() >= end; };
    while (!over()) {
        co_await WaitUntil([&] { return atRest() || over(); });
        // The wait also ends when time runs out, and dice still moving then have no final faces to
        // read.
        if (!atRest()) break;
        if (std::string faces = FacesText(); faces != said) {
            said = faces;
            GetWorld().Announce(faces);
        }
        // Waits for a die to move again; without this the loop would spin through resting dice.
        co_await WaitUntil([&] { return !atRest() || over(); });
    }
}

void DiceTableController::OnCloned(const CloneMap& m) {
    dieTemplate = m.Map(dieTemplate);
    tableTapControl = m.MapComponent(tableTapControl);
    for (auto& p : launchPoints)
        p = m.Map(p);
    cover = m.Map(cover);
    soundToggle = m.MapComponent(soundToggle);
    recordedDiceParent = m.Map(recordedDiceParent);
    for (auto& d : sceneDice)
        d = m.Map(d);
    recordedThrowAnimator = m.MapComponent(recordedThrowAnimator);
    throwControl = m.MapComponent(throwControl);
    opponentTurnScreen = m.Map(opponentTurnScreen);
    waitingForSymbol = m.Map(waitingForSymbol);
}

} // namespace velkoda
