/*
 * Moves the tutorial through its hint panels. Each Perform method hides its own hint, records the
 * step in index and starts a Waiter, which shows the next panel after the delay. The final step
 * and SkipTutorial both record completion through MarkDone before loading the main scene.
 */
#include "tutorial/TutorialHandler.h"

#include "platform/engine/Files.h"
#include "startup/MarkerFiles.h"
#include "table/ButtonHandler.h"

namespace velkoda {

namespace {
void Show(GameObject* o, bool on) {
    if (o) o->SetActive(on);
}
} // namespace

void TutorialHandler::OnCloned(const CloneMap& m) {
    Tutorial1 = m.Map(Tutorial1);
    Tutorial2 = m.Map(Tutorial2);
    Tutorial3 = m.Map(Tutorial3);
    Tutorial5 = m.Map(Tutorial5);
}

void TutorialHandler::Start() {
    Show(Tutorial1, true);
    Show(Tutorial2, false);
    Show(Tutorial3, false);
    Show(Tutorial5, false);
}

void TutorialHandler::PerformShake() {
    Show(Tutorial1, false);
    index = 1;
    CO = StartRoutine(Waiter(3));
}

void TutorialHandler::PerformTouch() {
    Show(Tutorial2, false);
    index = 2;
    if (auto* bh = GetComponent<ButtonHandler>()) bh->ButtonClicked();
    CO = StartRoutine(Waiter(3));
}

void TutorialHandler::PerformStraighView() {
    index = 3;
    Show(Tutorial3, false);
    CO = StartRoutine(Waiter(3));
}

// Each waiter acts on the step reached when its wait is over, not the one
// that started it: a quick player skips hints rather than seeing them late.
Routine TutorialHandler::Waiter(int seconds) {
    co_await WaitSeconds(seconds);
    switch (index) {
    case 3:
        // Recorded before the closing panel's wait, so leaving during those 4 seconds still counts
        // as finished.
        MarkDone();
        Show(Tutorial5, true);
        co_await WaitSeconds(4);
        GetWorld().LoadScene("MainScene");
        break;
    case 2:
        Show(Tutorial3, true);
        // If the shake's waiter gets here after a quick touch, CO is the touch's waiter; stopping
        // it keeps it from showing this panel a second time.
        StopRoutine(CO);
        break;
    case 1:
        Show(Tutorial2, true);
        break;
    default:
        break;
    }
}

void TutorialHandler::MarkDone() {
    WriteTextFile(GetWorld().DataPath(kTutorialMarker), TmpData);
    GetWorld().Prefs().SetInt(keys::kFirstTime, 0);
}

void TutorialHandler::SkipTutorial() {
    MarkDone();
    GetWorld().LoadScene("MainScene");
}

} // namespace velkoda
