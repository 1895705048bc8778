/*
 * Switches on the symbol image at one index and hides the rest; without a first image it changes
 * nothing.
 */
#include "table/QuiltoIconSelector.h"

namespace velkoda {

void QuiltoIconSelector::ChangeImage(int index) {
    if (QuiltoImages.empty() || !QuiltoImages[0]) return;
    if (GameObject* parent = QuiltoImages[0]->Parent()) parent->SetActive(true);
    for (std::size_t i = 0; i < QuiltoImages.size(); ++i)
        if (QuiltoImages[i]) QuiltoImages[i]->SetActive(static_cast<int>(i) == index);
}

} // namespace velkoda
