/*
 * Start records each image's colour once, and EndOfFrame always derives the look from those
 * records, so repeated greying never loses the original colours.
 */
#include "table/ThrowControlLook.h"

#include "table/DiceTableController.h"

namespace velkoda {

namespace {
Color Grey(Color c) {
    // The weights sum to 1, so white stays white, while pure red (1, 0, 0) becomes a grey of 0.3.
    const float l = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
    return Color{l, l, l, c.a};
}
} // namespace

bool ThrowControlLook::Usable() const {
    if (!table) return true;
    if (table->GuardActive()) return false;
    // Without a tap control, the guard alone decides.
    return !table->tableTapControl || table->tableTapControl->interactable;
}

void ThrowControlLook::Start() {
    CheckWiring("ThrowControlLook", {{"table", table}, {"control", control}});
    if (!control) return;
    for (Image* i : control->GetComponentsInChildren<Image>(true))
        pictures_.push_back({i, i->color});
}

void ThrowControlLook::EndOfFrame() {
    if (!control) return;
    const bool usable = Usable();
    if (auto* r = control->GetComponent<UiRect>()) r->alpha = usable ? 1.0f : kUnusableAlpha;
    for (const Picture& p : pictures_)
        p.image->color = usable ? p.color : Grey(p.color);
}

} // namespace velkoda
