/*
 * Requests portrait once, then re-decides the cover from the device's orientation on each update.
 */
#include "settings/UprightCover.h"

namespace velkoda {

void UprightCover::Start() {
    CheckWiring("UprightCover", {{"cover", cover}});
    // Covered until the first Update reads the orientation.
    SetActive(cover, true);
    GetWorld().GetDevice().RequestOrientation(ScreenOrientation::Portrait);
}

void UprightCover::Update() {
    SetActive(cover, !IsPortrait(GetWorld().GetDevice().Orientation()));
}

} // namespace velkoda
