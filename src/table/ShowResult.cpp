/*
 * Hides the result images through their parent objects, then clears the shown flag.
 */
#include "table/ShowResult.h"

namespace velkoda {

void ShowResult::HideImageSprites() {
    for (Image* image : ImageShownOnDice)
        if (image && image->Object().Parent()) image->Object().Parent()->SetActive(false);
    ShowOnDice = false;
}

} // namespace velkoda
