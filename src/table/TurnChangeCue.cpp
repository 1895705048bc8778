#include "table/TurnChangeCue.h"

#include "platform/engine/World.h"
#include "table/DiceTableController.h"
#include "table/OnlineSymbolDisplays.h"

#include <algorithm>

namespace velkoda {

std::string TurnChangeCue::Text(int thrower) const {
    if (!table || thrower == table->myPlayer) return "Your turn";
    const std::string name = opponentName ? opponentName->text : std::string();
    return name.empty() ? "Your friend's turn" : name + "'s turn";
}

void TurnChangeCue::Update() {
    if (!table) return;
    if (table->ControlsReady() == 1 && table->thrower != announced_) {
        if (announced_ != 0 && displays) displays->ClearDisplays();
        announced_ = table->thrower;
        if (bannerText) bannerText->text = Text(announced_);
        shownFor_ = 0;
    }
    if (!banner || shownFor_ < 0) return;
    // Real time: a paused table still shows whose turn it is.
    shownFor_ += GetWorld().Time().UnscaledDeltaTime();
    if (shownFor_ >= kShown) {
        banner->SetActive(false);
        shownFor_ = -1;
        return;
    }
    banner->SetActive(true);
    // Less motion: the banner is there at once and goes at once, as long as ever.
    const float quick = GetWorld().ReducedMotion() ? kReducedFade : 1;
    const float in = shownFor_ / (kFadeIn * quick), out = (kShown - shownFor_) / (kFadeOut * quick);
    if (auto* r = banner->GetComponent<UiRect>()) r->alpha = std::clamp(std::min(in, out), 0.0f, 1.0f);
}

} // namespace velkoda
