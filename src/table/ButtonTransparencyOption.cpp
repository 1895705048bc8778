#include "table/ButtonTransparencyOption.h"

namespace velkoda {

void ButtonTransparencyOption::Start() {
    if (!ParentObject) return;
    // Only what is switched on now, the root included, in hierarchy order.
    ParentObject->Walk([this](GameObject& o) {
        if (o.ActiveInHierarchy() && !o.CompareTag("TransparentButton")) GOList.push_back(&o);
    });
}

void ButtonTransparencyOption::PointerDown() {
    for (GameObject* o : GOList)
        o->SetActive(false);
}

void ButtonTransparencyOption::PointerUP() {
    for (GameObject* o : GOList)
        o->SetActive(true);
}

} // namespace velkoda
