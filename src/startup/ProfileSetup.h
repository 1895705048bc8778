#pragma once
// The profile screen: gender, then picture, then name; on submit the
// profile text is stored, the profile marker written and the game moves on
// to the tutorial (first time) or the menu. The back key steps back as the
// back control does; on the first step of a profile being changed from the
// menu it returns there, the profile as it was. Each step is a step of the
// platform's back navigation.
#include "platform/engine/Ui.h"
#include "platform/engine/World.h"

#include <string>
#include <vector>

namespace velkoda {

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

    ProfileSetup();

    void Start() override;
    void Update() override;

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
    bool clickSoundStarted_ = false;
    bool changing_ = false; // a stored profile is being changed (opened from the menu)
    int reportedStep_ = -1;
};

} // namespace velkoda
