#pragma once
// The throw control shows whether a throw can be made now: in its own
// colours when a tap would throw, grey and faded while it would not (the
// dice of the last throw are still in the air, or on the online table the
// symbol has not arrived yet). It only changes the look: taps go where
// they always went.
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ui.h"

#include <vector>

namespace velkoda {

class DiceTableController;

class ThrowControlLook : public Behaviour<ThrowControlLook> {
  public:
    DiceTableController* table = nullptr;
    GameObject* control = nullptr; // the throw control; its pictures are greyed with it

    // Whether a tap on the throw control would throw now.
    bool Usable() const;

    void Start() override;
    void EndOfFrame() override;

    static constexpr float kUnusableAlpha = 0.45f;

  private:
    struct Picture {
        Image* image;
        Color color;
    };
    std::vector<Picture> pictures_; // the control's images in their usable colours
};

} // namespace velkoda
