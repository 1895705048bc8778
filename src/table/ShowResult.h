#pragma once
// The result panel: six result images that the scene can hide.
#include "platform/engine/Ui.h"
#include "table/ReturnGreatestValue.h"

#include <string>
#include <vector>

namespace velkoda {

class ShowResult : public Behaviour<ShowResult> {
  public:
    std::vector<GameObject*> DiceObj;
    bool DiceShown = false;
    std::vector<Image*> ImageShownOnDice = std::vector<Image*>(6, nullptr);
    std::vector<std::string> AllDiceFaceSprite = std::vector<std::string>(6);

  private:
    RoutineHandle WaitingTimer;
    std::vector<ReturnGreatestValue*> RGV;
    bool WaitingTimeController = true;

  public:
    bool ShowOnDice = false;

  private:
    std::vector<Transform*> OldDiceTransform = std::vector<Transform*>(6, nullptr);
    bool CheckItsTimeToShow = true;

  public:
    void Start() override {
        DiceObj.assign(6, nullptr);
        RGV.assign(6, nullptr);
    }
    // Hides the parent object of every result image.
    void HideImageSprites();
    void OnCloned(const CloneMap& m) override {
        for (auto& o : DiceObj)
            o = m.Map(o);
        for (auto& i : ImageShownOnDice)
            i = m.MapComponent(i);
    }
};

} // namespace velkoda
