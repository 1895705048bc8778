#pragma once
// Shows one of the six symbol images.
#include "platform/engine/GameObject.h"

#include <vector>

namespace velkoda {

class SymbolPicture : public Behaviour<SymbolPicture> {
  public:
    std::vector<GameObject*> symbolImages; // all children of one parent, index = symbol

    // Shows image `index` only (none for an index outside the array) and
    // makes their parent visible.
    void Show(int index);
    void OnCloned(const CloneMap& m) override {
        for (auto& o : symbolImages)
            o = m.Map(o);
    }
};

} // namespace velkoda
