/*
 * Walks the player through three stages, with BackParameter holding the current one and the panels
 * switched to match. The choices build up a comma-separated text: the gender letter goes into
 * Info, the picture number joins it in FullInfo, and Sendit appends the name before storing it.
 * BackFunction goes back one stage at a time, and each press restarts the bubble sound.
 */
#include "startup/AcManager.h"

#include "common/ProfileText.h"

#include "common/NumberText.h"
#include "platform/engine/Files.h"
#include "startup/MarkerFiles.h"

namespace velkoda {

AcManager::AcManager()
    : TmpData("Qx7Lm2Pv9Rt4Wz8Nh3Dj6Ks1Fb5Gc0Yu  Ae4Io8Ul2Mn6Bv0Cx3Zq  7Ws1Ed5Rf9Tg2Yh6Uj  "
              "Ik0Ol4Pm8Nb3Vc7Xz1 La5Sd"
              "9Fg2Hj6Kl0Qw4Er8Ty3Ui7Op1As5Df9Gh2Jk6Lz0Xc4Vb8Nm3Qa7Ws  1Ed5Rf9Tg2Yh6Uj0Ik4Ol8Pm3") {}

void AcManager::Start() {
    SetActive(GenderChoosePanel, true);
    SetActive(ParentOf(MalePanel), false);
    SetActive(MalePanel, false);
    SetActive(FemalePanel, false);
    SetActive(BackButton, false);
    SetActive(NamePanel, false);
    BackParameter = 0;
}

void AcManager::ChooseGender(const char* letter, GameObject* panel) {
    PlayBubbleSound();
    SetActive(BackButton, true);
    SetActive(GenderChoosePanel, false);
    SetActive(ParentOf(panel), true);
    SetActive(panel, true);
    BackParameter = 1;
    Info = letter;
}

void AcManager::ChooseMale() {
    ChooseGender("M", MalePanel);
}
void AcManager::ChooseFemale() {
    ChooseGender("F", FemalePanel);
}

void AcManager::ChooseCharacter(GameObject& pressed) {
    PlayBubbleSound();
    std::string rest = pressed.Name();
    // Stripping the prefix leaves the picture number: "Photo 3" becomes "3", and with Info "M"
    // FullInfo becomes "M,3".
    for (std::size_t at; (at = rest.find("Photo ")) != std::string::npos;)
        rest.erase(at, 6);
    if (auto n = ParseInt32(rest)) {
        chosenImage = *n;
        FullInfo = Info + "," + rest;
    }
    SetActive(ParentOf(MalePanel), false);
    SetActive(ParentOf(FemalePanel), false);
    SetActive(MalePanel, false);
    SetActive(FemalePanel, false);
    UpdateNamePanel();
    BackParameter = 2;
}

void AcManager::UpdateNamePanel() {
    const auto& list = Info == "M" ? MaleCharacters : FemaleCharacters;
    // Picture 0 (no choice yet) designates no picture; the scene offers none.
    if (ProfileImage && chosenImage >= 1 && chosenImage <= static_cast<int>(list.size()))
        ProfileImage->sprite = list[static_cast<std::size_t>(chosenImage - 1)];
    SetActive(NamePanel, true);
}

void AcManager::ShowResult() {
    PlayBubbleSound();
    // A name the other phone could not show as typed is not taken.
    if (nameText && !nameText->text.empty() && NameAsOpponentSees(nameText->text) == nameText->text)
        StartRoutine(Sendit());
}

Routine AcManager::Sendit() {
    co_await WaitSeconds(1);
    World& w = GetWorld();
    // FullInfo "M,3" and the name "Anna" are stored as "M,3,Anna".
    w.Prefs().SetString(keys::kACInfo, FullInfo + "," + (nameText ? nameText->text : std::string()));
    // Written after the profile text, because the splash goes straight to the menu once this
    // marker exists.
    WriteTextFile(w.DataPath(kProfileMarker), TmpData);
    w.LoadScene(FileExists(w.DataPath(kTutorialMarker)) ? "MainScene" : "Tutorial");
}

// Info survives the step back from the name, so it still tells which picture panel to reopen. At
// stage 0 only the sound plays.
void AcManager::BackFunction() {
    PlayBubbleSound();
    if (BackParameter == 2) {
        SetActive(NamePanel, false);
        GameObject* panel = Info.find('M') != std::string::npos ? MalePanel : FemalePanel;
        SetActive(panel, true);
        SetActive(ParentOf(panel), true);
        BackParameter = 1;
    } else if (BackParameter == 1) {
        SetActive(GenderChoosePanel, true);
        SetActive(ParentOf(MalePanel), false);
        SetActive(MalePanel, false);
        SetActive(FemalePanel, false);
        SetActive(BackButton, false);
        BackParameter = 0;
    }
}

void AcManager::PlayBubbleSound() {
    // The flag stays set after the first press, when there is no timer to stop yet. On later
    // presses the old timer must stop, or its end would switch the object off during the new two
    // seconds; switching the object off here lets the new timer switch it on afresh.
    if (bubbleStarted_) {
        StopRoutine(BubbleSoundRoutine);
        SetActive(BubbleSound, false);
    }
    bubbleStarted_ = true;
    BubbleSoundRoutine = StartRoutine(BubbleSoundTimer());
}

Routine AcManager::BubbleSoundTimer() {
    SetActive(BubbleSound, true);
    co_await WaitSeconds(2);
    SetActive(BubbleSound, false);
}

} // namespace velkoda
