#pragma once
// Shows one of the six symbol images.
#include "platform/engine/GameObject.h"

#include <vector>

namespace velkoda {

class QuiltoIconSelector : public Behaviour<QuiltoIconSelector> {
  public:
    std::vector<GameObject*> QuiltoImages; // all children of one parent, index = symbol

    // Shows image `index` only (none for an index outside the array) and
    // makes their parent visible.
    void ChangeImage(int index);
    void OnCloned(const CloneMap& m) override {
        for (auto& o : QuiltoImages)
            o = m.Map(o);
    }
};

} // namespace velkoda
