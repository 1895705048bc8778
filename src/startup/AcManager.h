#pragma once
// The profile screen: gender, then picture, then name; on submit the
// profile text is stored, the profile marker written and the game moves on
// to the tutorial (first time) or the menu.
#include "platform/engine/Ui.h"
#include "platform/engine/World.h"

#include <string>
#include <vector>

namespace velkoda {

class AcManager : public Behaviour<AcManager> {
  public:
    std::vector<std::string> MaleCharacters; // picture N is element N - 1
    std::vector<std::string> FemaleCharacters;
    GameObject* GenderChoosePanel = nullptr;
    GameObject* MalePanel = nullptr;
    GameObject* FemalePanel = nullptr;
    GameObject* NamePanel = nullptr;
    Image* ProfileImage = nullptr;
    Label* nameText = nullptr; // the text of the name entry
    std::string Info;          // "M" or "F"
    GameObject* BackButton = nullptr;
    int BackParameter = 0; // 0 gender, 1 picture, 2 name
    std::string FullInfo;  // gender letter, comma, picture number
    GameObject* BubbleSound = nullptr;
    int chosenImage = 0;
    std::string TmpData; // filler of the profile marker; nobody reads it
    RoutineHandle BubbleSoundRoutine;

    AcManager();

    void Start() override;

    void ChooseMale();
    void ChooseFemale();
    void ChooseCharacter(GameObject& pressed);
    void ShowResult();
    void BackFunction();
    void PlayBubbleSound();

  private:
    void ChooseGender(const char* letter, GameObject* panel);
    void UpdateNamePanel();
    Routine Sendit();
    Routine BubbleSoundTimer();
    static void SetActive(GameObject* o, bool on) {
        if (o) o->SetActive(on);
    }
    static GameObject* ParentOf(GameObject* o) { return o ? o->Parent() : nullptr; }
    bool bubbleStarted_ = false;
};

} // namespace velkoda
