/*
 * Shows at most one image of a set; without a first image, whose parent it activates, it changes
 * nothing.
 */
#include "table/SymbolPicture.h"

namespace velkoda {

void SymbolPicture::Show(int index) {
    if (symbolImages.empty() || !symbolImages[0]) return;
    if (GameObject* parent = symbolImages[0]->Parent()) parent->SetActive(true);
    for (std::size_t i = 0; i < symbolImages.size(); ++i)
        if (symbolImages[i]) symbolImages[i]->SetActive(static_cast<int>(i) == index);
}

} // namespace velkoda
