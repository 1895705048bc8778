/*
 * Sets the banner's text, shows it and starts a routine that hides it again.
 */
#include "table/TurnBanner.h"

#include "platform/engine/Ui.h"

namespace velkoda {

std::string TurnBanner::TextFor(bool mine, const std::string& opponent) {
    if (mine) return "Your turn";
    return opponent.empty() ? std::string("Their turn") : opponent + "'s turn";
}

void TurnBanner::Show(bool mine, const std::string& opponent) {
    if (Text) Text->text = TextFor(mine, opponent);
    // Without this, the previous banner's routine would hide the new one too early.
    if (hide_) StopRoutine(hide_);
    Object().SetActive(true);
    hide_ = StartRoutine(HideLater());
}

Routine TurnBanner::HideLater() {
    co_await WaitSeconds(kSeconds);
    Object().SetActive(false);
}

} // namespace velkoda
