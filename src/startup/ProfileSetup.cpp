#include "startup/ProfileSetup.h"
#include "common/SceneNames.h"

#include "common/ProfileText.h"

#include "common/NumberText.h"
#include "platform/engine/Files.h"
#include "startup/MarkerFiles.h"

namespace velkoda {

ProfileSetup::ProfileSetup()
    : markerFiller("Qx7Lm2Pv9Rt4Wz8Nh3Dj6Ks1Fb5Gc0Yu  Ae4Io8Ul2Mn6Bv0Cx3Zq  7Ws1Ed5Rf9Tg2Yh6Uj  "
                   "Ik0Ol4Pm8Nb3Vc7Xz1 La5Sd"
                   "9Fg2Hj6Kl0Qw4Er8Ty3Ui7Op1As5Df9Gh2Jk6Lz0Xc4Vb8Nm3Qa7Ws  1Ed5Rf9Tg2Yh6Uj0Ik4Ol8Pm3") {}

void ProfileSetup::Start() {
    CheckWiring("ProfileSetup", {{"genderPanel", genderPanel},
                                 {"malePicturesPanel", malePicturesPanel},
                                 {"femalePicturesPanel", femalePicturesPanel},
                                 {"namePanel", namePanel},
                                 {"chosenPicture", chosenPicture},
                                 {"nameEntry", nameEntry},
                                 {"backControl", backControl},
                                 {"clickSound", clickSound}});
    SetActive(genderPanel, true);
    SetActive(ParentOf(malePicturesPanel), false);
    SetActive(malePicturesPanel, false);
    SetActive(femalePicturesPanel, false);
    SetActive(backControl, false);
    SetActive(namePanel, false);
    step = 0;
    changing_ = FileExists(GetWorld().DataPath(kProfileMarker));
}

void ProfileSetup::Update() {
    if (GetWorld().GetInput().GetKeyDown(Key::Back)) {
        if (step > 0)
            Back();
        else if (changing_)
            GetWorld().LoadScene(scene::kMenu);
    }
    if (step != reportedStep_) {
        reportedStep_ = step;
        GetWorld().GetDevice().SetNavigationDepth((changing_ ? 1 : 0) + step, scene::kProfile);
    }
}

void ProfileSetup::ChooseGender(const char* letter, GameObject* panel) {
    PlayClickSound();
    SetActive(backControl, true);
    SetActive(genderPanel, false);
    SetActive(ParentOf(panel), true);
    SetActive(panel, true);
    step = 1;
    genderLetter = letter;
}

void ProfileSetup::ChooseMale() {
    ChooseGender("M", malePicturesPanel);
}
void ProfileSetup::ChooseFemale() {
    ChooseGender("F", femalePicturesPanel);
}

void ProfileSetup::ChoosePicture(GameObject& pressed) {
    PlayClickSound();
    std::string rest = pressed.Name();
    for (std::size_t at; (at = rest.find("Photo ")) != std::string::npos;)
        rest.erase(at, 6);
    if (auto n = ParseInt32(rest)) {
        pictureNumber = *n;
        genderAndPicture = genderLetter + "," + rest;
    }
    SetActive(ParentOf(malePicturesPanel), false);
    SetActive(ParentOf(femalePicturesPanel), false);
    SetActive(malePicturesPanel, false);
    SetActive(femalePicturesPanel, false);
    ShowNamePanel();
    step = 2;
}

void ProfileSetup::ShowNamePanel() {
    const auto& list = genderLetter == "M" ? malePictures : femalePictures;
    // Picture 0 (no choice yet) designates no picture; the scene offers none.
    if (chosenPicture && pictureNumber >= 1 && pictureNumber <= static_cast<int>(list.size()))
        chosenPicture->sprite = list[static_cast<std::size_t>(pictureNumber - 1)];
    SetActive(namePanel, true);
}

void ProfileSetup::SubmitName() {
    PlayClickSound();
    // A name the other phone could not show as typed is not taken.
    if (nameEntry && !nameEntry->text.empty() && NameAsOpponentSees(nameEntry->text) == nameEntry->text)
        StartRoutine(SaveProfileAndMoveOn());
}

Routine ProfileSetup::SaveProfileAndMoveOn() {
    co_await WaitSeconds(1);
    World& w = GetWorld();
    w.Prefs().SetString(keys::kACInfo,
                        genderAndPicture + "," + (nameEntry ? nameEntry->text : std::string()));
    WriteTextFile(w.DataPath(kProfileMarker), markerFiller);
    w.LoadScene(FileExists(w.DataPath(kTutorialMarker)) ? scene::kMenu : scene::kTutorial);
}

void ProfileSetup::Back() {
    PlayClickSound();
    if (step == 2) {
        SetActive(namePanel, false);
        GameObject* panel =
            genderLetter.find('M') != std::string::npos ? malePicturesPanel : femalePicturesPanel;
        SetActive(panel, true);
        SetActive(ParentOf(panel), true);
        step = 1;
    } else if (step == 1) {
        SetActive(genderPanel, true);
        SetActive(ParentOf(malePicturesPanel), false);
        SetActive(malePicturesPanel, false);
        SetActive(femalePicturesPanel, false);
        SetActive(backControl, false);
        step = 0;
    }
}

void ProfileSetup::PlayClickSound() {
    if (clickSoundStarted_) {
        StopRoutine(clickSoundRoutine);
        SetActive(clickSound, false);
    }
    clickSoundStarted_ = true;
    clickSoundRoutine = StartRoutine(ClickSoundTimer());
}

Routine ProfileSetup::ClickSoundTimer() {
    SetActive(clickSound, true);
    co_await WaitSeconds(2);
    SetActive(clickSound, false);
}

} // namespace velkoda
