/*
 * Hides the results by deactivating each image's parent object, skipping unset or parentless
 * images.
 */
#include "table/ResultPanel.h"

namespace velkoda {

void ResultPanel::HideResults() {
    for (Image* image : resultImages)
        if (image && image->Object().Parent()) image->Object().Parent()->SetActive(false);
    showOnDice = false;
}

} // namespace velkoda
