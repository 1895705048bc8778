/*
 * Keeps the screen's seeking flag set from press to release.
 */
#include "tutorial/SeekSliderGrip.h"

#include "tutorial/TutorialVideoScreen.h"

namespace velkoda {

void SeekSliderGrip::OnPointerDown(const PointerData&) {
    if (videoScreen) videoScreen->seeking = true;
}

void SeekSliderGrip::OnPointerUp(const PointerData&) {
    if (!videoScreen) return;
    // The seek comes first, while the flag still marks the slider as held.
    videoScreen->SeekToSlider();
    videoScreen->seeking = false;
}

} // namespace velkoda
