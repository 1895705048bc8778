/*
 * Keeps YoutubeManager's slide flag true while the pointer is down, so its Update leaves the
 * slider value alone; release seeks first.
 */
#include "tutorial/VideoPointerHandler.h"

#include "tutorial/YoutubeManager.h"

namespace velkoda {

void VideoPointerHandler::OnPointerDown(const PointerData&) {
    if (youtubeManager) youtubeManager->slide = true;
}

void VideoPointerHandler::OnPointerUp(const PointerData&) {
    if (!youtubeManager) return;
    youtubeManager->setSlider();
    youtubeManager->slide = false;
}

} // namespace velkoda
