#pragma once
// Six symbol buttons of which one at a time looks pressed (its unpressed
// overlay hidden). The online table reads the choice from it.
#include "platform/engine/GameObject.h"
#include "platform/engine/Ui.h"

#include <string>
#include <vector>

namespace velkoda {

class CustomButton : public Behaviour<CustomButton> {
  public:
    std::vector<GameObject*> ButtonUnpressedImages;
    int previousSelected = -1;
    int CurrentButtonNumber = 0;
    // The control that confirms the choice: it looks (and is) usable only
    // while a button is pressed, as confirming nothing does nothing.
    Button* confirmButton = nullptr;

    void CustomButtonFunction(const std::string& str);
    void ButtonUnpressed();
    // `str` as a decimal integer, -1 when it is not one.
    static int isDigitsOnly(const std::string& str);

    void Start() override { ShowConfirm(); }

    void OnCloned(const CloneMap& m) override {
        for (auto& o : ButtonUnpressedImages)
            o = m.Map(o);
        confirmButton = m.MapComponent(confirmButton);
    }

  private:
    void ShowConfirm() {
        if (confirmButton) confirmButton->interactable = previousSelected != -1;
    }
};

} // namespace velkoda
