#pragma once
// The profile screen: gender, then picture, then name; on submit the
// profile text is stored, the profile marker written and the game moves on
// to the tutorial (first time), or the menu (the tutorial done, or a friend's
// invitation waiting there). The name field says what it takes, what it
// turned away and how much is left; Enter submits. When a profile exists
// (edited from the menu), back on the first step returns to the menu and
// changes nothing. Escape is back. Each step is a step of the platform's
// back navigation (a browser's history).
#include "common/ProfileText.h"
#include "platform/engine/Ui.h"
#include "platform/engine/World.h"

#include <string>
#include <string_view>
#include <vector>

namespace velkoda {

class PendingInvitation;

class ProfileSetup : public Behaviour<ProfileSetup> {
  public:
    std::vector<std::string> malePictures; // picture N is element N - 1
    std::vector<std::string> femalePictures;
    GameObject* genderPanel = nullptr;
    GameObject* malePicturesPanel = nullptr;
    GameObject* femalePicturesPanel = nullptr;
    GameObject* namePanel = nullptr;
    Image* chosenPicture = nullptr;
    Label* nameEntry = nullptr; // the text of the name entry
    std::string genderLetter;   // "M" or "F"
    GameObject* backControl = nullptr;
    int step = 0;                 // 0 gender, 1 picture, 2 name
    std::string genderAndPicture; // gender letter, comma, picture number
    GameObject* clickSound = nullptr;
    int pictureNumber = 0;
    std::string markerFiller; // filler of the profile marker; nobody reads it
    RoutineHandle clickSoundRoutine;
    // The name field's rule line and its character count ("4/16").
    Label* nameHint = nullptr;
    Label* nameCount = nullptr;
    Color hintColor{}, warningColor{}; // the rule, and what was turned away
    int nameLimit = kLongestName;
    // A friend's invitation waiting for the menu: the first profile goes there.
    PendingInvitation* invitation = nullptr;

    static constexpr const char* kNameRule =
        "Letters A-Z, digits and plain signs: your friend's phone shows only these";
    static constexpr const char* kNameMissing = "Type your name first";

    ProfileSetup();

    void Start() override;
    void Update() override;

    // The name field's feedback.
    void NameChanged(const std::string& name);
    void NameRefused(std::string_view character);
    void NameFull();

    void ChooseMale();
    void ChooseFemale();
    void ChoosePicture(GameObject& pressed);
    void SubmitName();
    void Back();
    void PlayClickSound();

  private:
    void ChooseGender(const char* letter, GameObject* panel);
    void ShowNamePanel();
    Routine SaveProfileAndMoveOn();
    Routine ClickSoundTimer();
    static GameObject* ParentOf(GameObject* o) { return o ? o->Parent() : nullptr; }
    void SayAboutName(const std::string& text, bool warning);
    bool clickSoundStarted_ = false;
    bool editing_ = false; // a profile exists: the screen was opened from the menu
};

} // namespace velkoda
