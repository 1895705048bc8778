/*
 * Compares the heights of a die's face markers and converts the name of the highest into a number.
 * Cloning remaps the markers and clears the body pointer, which Start looks up.
 */
#include "table/ReturnGreatestValue.h"

#include "table/CustomButton.h"

namespace velkoda {

int ReturnGreatestValue::CheckGreater() const {
    if (DiceSprite.empty() || !DiceSprite[0]) return -1;
    const Transform* best = DiceSprite[0];
    for (const Transform* marker : DiceSprite)
        if (marker && marker->Position().y > best->Position().y) best = marker;
    return CustomButton::isDigitsOnly(best->Object().Name());
}

void ReturnGreatestValue::OnCloned(const CloneMap& m) {
    for (auto& marker : DiceSprite)
        marker = m.Map(marker);
    RG = nullptr;
}

} // namespace velkoda
