#pragma once
// While the finger rests on the throw control its decorations disappear;
// only the parts tagged "TransparentButton" stay visible.
#include "platform/engine/GameObject.h"

#include <vector>

namespace velkoda {

class PressedThrowControl : public Behaviour<PressedThrowControl> {
  public:
    GameObject* control = nullptr;

  private:
    std::vector<GameObject*> hidden_;

  public:
    void Start() override;
    void PointerDown();
    void PointerUp();
    const std::vector<GameObject*>& Hidden() const { return hidden_; }
    void OnCloned(const CloneMap& m) override {
        control = m.Map(control);
        hidden_.clear();
    }
};

} // namespace velkoda
