#include "startup/ProfileSetup.h"
#include "common/SceneNames.h"

#include "common/ProfileText.h"

#include "common/Invitation.h"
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
    editing_ = FileExists(GetWorld().DataPath(kProfileMarker));
    SetActive(genderPanel, true);
    SetActive(ParentOf(malePicturesPanel), false);
    SetActive(malePicturesPanel, false);
    SetActive(femalePicturesPanel, false);
    // Editing can be called off from the first step; a first profile cannot.
    SetActive(backControl, editing_);
    SetActive(namePanel, false);
    step = 0;
    NameChanged(nameEntry ? nameEntry->text : std::string());
}

void ProfileSetup::Update() {
    if (GetWorld().GetInput().GetKeyDown(Key::Back)) Back();
    // Each step is a step of the back navigation, from the menu's when
    // changing a profile, from none on a first start.
    GetWorld().SetNavigationStep((editing_ ? 1 : 0) + step, scene::kProfile);
}

void ProfileSetup::SayAboutName(const std::string& text, bool warning) {
    if (!nameHint) return;
    nameHint->text = text;
    nameHint->color = warning ? warningColor : hintColor;
}

void ProfileSetup::NameChanged(const std::string& name) {
    if (nameCount) nameCount->text = std::to_string(Utf8Length(name)) + "/" + std::to_string(nameLimit);
    // Once there is a name again, the rule replaces a complaint about none.
    if (nameHint && nameHint->text == kNameMissing && !name.empty()) SayAboutName(kNameRule, false);
}

void ProfileSetup::NameRefused(std::string_view character) {
    SayAboutName("\"" + std::string(character) +
                     "\" would not reach your friend: use A-Z, digits and plain signs",
                 true);
}

void ProfileSetup::NameFull() {
    SayAboutName("A name has " + std::to_string(nameLimit) + " characters at most", true);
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
    if (!nameEntry || nameEntry->text.empty()) {
        SayAboutName(kNameMissing, true); // nothing is stored; the player is told why
        return;
    }
    // A name the other phone could not show as typed is not taken.
    if (NameAsOpponentSees(nameEntry->text) == nameEntry->text) StartRoutine(SaveProfileAndMoveOn());
}

Routine ProfileSetup::SaveProfileAndMoveOn() {
    co_await WaitSeconds(1);
    World& w = GetWorld();
    w.Prefs().SetString(keys::kACInfo,
                        genderAndPicture + "," + (nameEntry ? nameEntry->text : std::string()));
    WriteTextFile(w.DataPath(kProfileMarker), markerFiller);
    // A friend who came by an invitation goes to the room first; the
    // tutorial waits one tap away in the menu.
    const bool invited = invitation && invitation->Pending();
    w.LoadScene(invited || FileExists(w.DataPath(kTutorialMarker)) ? scene::kMenu : scene::kTutorial);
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
        SetActive(backControl, editing_);
        step = 0;
    } else if (editing_) {
        // Leaving the screen stores nothing: the profile stays as it was.
        GetWorld().LoadScene(scene::kMenu);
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
