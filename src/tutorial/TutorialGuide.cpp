#include "tutorial/TutorialGuide.h"
#include "common/SceneNames.h"

#include "platform/engine/Files.h"
#include "startup/MarkerFiles.h"
#include "table/ThrowController.h"

namespace velkoda {

namespace {
void Show(GameObject* o, bool on) {
    SetActive(o, on);
}
} // namespace

void TutorialGuide::OnCloned(const CloneMap& m) {
    shakeHint = m.Map(shakeHint);
    touchHint = m.Map(touchHint);
    viewHint = m.Map(viewHint);
    closingPanel = m.Map(closingPanel);
}

void TutorialGuide::Start() {
    CheckWiring("TutorialGuide", {{"shakeHint", shakeHint},
                                  {"touchHint", touchHint},
                                  {"viewHint", viewHint},
                                  {"closingPanel", closingPanel}});
    Show(shakeHint, true);
    Show(touchHint, false);
    Show(viewHint, false);
    Show(closingPanel, false);
}

void TutorialGuide::OnShake() {
    if (shakeStepByTap_) return;
    Show(shakeHint, false);
    step_ = 1;
    waiter_ = StartRoutine(NextHintAfter(kNextHintSeconds));
}

void TutorialGuide::OnTouch() {
    Show(touchHint, false);
    step_ = 2;
    if (auto* throws = GetComponent<ThrowController>()) throws->RequestThrow();
    waiter_ = StartRoutine(NextHintAfter(kNextHintSeconds));
}

void TutorialGuide::OnTapThrow() {
    // Only while the shake is asked for, only for a tap that will throw,
    // and only where shaking cannot work: a phone that reports motion is
    // still asked to shake.
    if (!shakeHint || !shakeHint->ActiveInHierarchy() || shakeStepByTap_) return;
    if (GetWorld().GetDevice().HasMotionSignal()) return;
    if (auto* throws = GetComponent<ThrowController>(); throws && throws->GuardActive()) return;
    OnShake();
    shakeStepByTap_ = true;
}

void TutorialGuide::OnTopView() {
    step_ = 3;
    Show(viewHint, false);
    // Nothing more to learn: the closing panel says so at once (in place of
    // any hint still up), and a tap on it goes on.
    Show(shakeHint, false);
    Show(touchHint, false);
    Show(closingPanel, true);
    waiter_ = StartRoutine(NextHintAfter(kClosingSeconds));
}

void TutorialGuide::FinishNow() {
    MarkDone();
    GetWorld().LoadScene(scene::kMenu);
}

// Each waiter acts on the step reached when its wait is over, not the one
// that started it: a quick player skips hints rather than seeing them late.
Routine TutorialGuide::NextHintAfter(int seconds) {
    co_await WaitSeconds(seconds);
    switch (step_) {
    case 3:
        MarkDone();
        Show(closingPanel, true);
        co_await WaitSeconds(4);
        GetWorld().LoadScene(scene::kMenu);
        break;
    case 2:
        Show(viewHint, true);
        StopRoutine(waiter_);
        break;
    case 1:
        Show(touchHint, true);
        break;
    default:
        break;
    }
}

void TutorialGuide::MarkDone() {
    WriteTextFile(GetWorld().DataPath(kTutorialMarker), markerFiller_);
    GetWorld().Prefs().SetInt(keys::kFirstTime, 0);
}

void TutorialGuide::Skip() {
    MarkDone();
    GetWorld().LoadScene(scene::kMenu);
}

} // namespace velkoda
