#pragma once
// Six symbol buttons of which one at a time looks pressed (its unpressed
// overlay hidden). The online table reads the choice from it.
#include "platform/engine/GameObject.h"

#include <string>
#include <vector>

namespace velkoda {

class CustomButton : public Behaviour<CustomButton> {
  public:
    std::vector<GameObject*> ButtonUnpressedImages;
    int previousSelected = -1;
    int CurrentButtonNumber = 0;

    void CustomButtonFunction(const std::string& str);
    void ButtonUnpressed();
    // `str` as a decimal integer, -1 when it is not one.
    static int isDigitsOnly(const std::string& str);

    void OnCloned(const CloneMap& m) override {
        for (auto& o : ButtonUnpressedImages)
            o = m.Map(o);
    }
};

} // namespace velkoda
