#pragma once
// Six symbol buttons of which one at a time looks pressed (its unpressed
// overlay hidden). The online table reads the choice from it.
#include "platform/engine/GameObject.h"
#include "platform/engine/Ui.h"

#include <string>
#include <vector>

namespace velkoda {

class SymbolButtons : public Behaviour<SymbolButtons> {
  public:
    std::vector<GameObject*> unpressedOverlays;
    int selectedIndex = -1;
    int selectedSymbol = 0;
    // The control that confirms the choice: it looks (and is) usable only
    // while a button is pressed, as confirming nothing does nothing.
    Button* confirmControl = nullptr;

    void Press(const std::string& name);
    void ReleaseAll();
    // `name` as a decimal integer, -1 when it is not one.
    static int ButtonNumber(const std::string& name);

    void Start() override {
        CheckWiring("SymbolButtons",
                    {{"confirmControl", confirmControl}, {"unpressedOverlays", !unpressedOverlays.empty()}});
        ShowConfirm();
    }

    void OnCloned(const CloneMap& m) override {
        for (auto& o : unpressedOverlays)
            o = m.Map(o);
        confirmControl = m.MapComponent(confirmControl);
    }

  private:
    void ShowConfirm() {
        if (confirmControl) confirmControl->interactable = selectedIndex != -1;
    }
};

} // namespace velkoda
