#include "table/PressedThrowControl.h"

namespace velkoda {

void PressedThrowControl::Start() {
    CheckWiring("PressedThrowControl", {{"control", control}});
    if (!control) return;
    // Only what is switched on now, the root included, in hierarchy order.
    control->Walk([this](GameObject& o) {
        if (o.ActiveInHierarchy() && !o.CompareTag("TransparentButton")) hidden_.push_back(&o);
    });
}

void PressedThrowControl::PointerDown() {
    for (GameObject* o : hidden_)
        o->SetActive(false);
}

void PressedThrowControl::PointerUp() {
    for (GameObject* o : hidden_)
        o->SetActive(true);
}

} // namespace velkoda
