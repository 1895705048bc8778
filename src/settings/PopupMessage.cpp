/*
 * Shows the panel at once and hides it from a coroutine, of which one at most is kept waiting.
 */
#include "settings/PopupMessage.h"

namespace velkoda {

void PopupMessage::ShowMessage(const std::string& text) {
    if (PopUpText) PopUpText->text = text;
    // Left running, the earlier wait would hide the panel too soon for the new text.
    if (routine_) StopRoutine(routine_);
    routine_ = StartRoutine(waitforTime());
}

Routine PopupMessage::waitforTime() {
    if (PopupMessageObject) PopupMessageObject->SetActive(true);
    co_await WaitSeconds(1.3);
    if (PopupMessageObject) PopupMessageObject->SetActive(false);
}

} // namespace velkoda
