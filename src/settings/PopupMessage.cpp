/*
 * Shows a text on a panel, stopping any earlier hide routine so it cannot cut the new text short.
 */
#include "settings/PopupMessage.h"

namespace velkoda {

void PopupMessage::Show(const std::string& text) {
    if (label) label->text = text;
    if (routine_) StopRoutine(routine_);
    routine_ = StartRoutine(HideLater());
}

Routine PopupMessage::HideLater() {
    SetActive(panel, true);
    co_await WaitSeconds(1.3);
    SetActive(panel, false);
}

} // namespace velkoda
