#pragma once
// While the finger rests on the throw control its decorations disappear;
// only the parts tagged "TransparentButton" stay visible.
#include "platform/engine/GameObject.h"

#include <vector>

namespace velkoda {

class ButtonTransparencyOption : public Behaviour<ButtonTransparencyOption> {
  public:
    GameObject* ParentObject = nullptr;

  private:
    std::vector<GameObject*> GOList;

  public:
    void Start() override;
    void PointerDown();
    void PointerUP();
    const std::vector<GameObject*>& Hidden() const { return GOList; }
    void OnCloned(const CloneMap& m) override {
        ParentObject = m.Map(ParentObject);
        GOList.clear();
    }
};

} // namespace velkoda
