#pragma once
// What a player sees when the turn changes on the online table: a short
// banner ("Your turn", or the opponent's name and "'s turn") as the turn
// starts, and the symbol of the turn before leaving the symbol displays. A
// turn starts when the thrower changes and no throw is being presented; the
// first turn of the room is announced too. It changes no game state.
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Ui.h"

#include <string>

namespace velkoda {

class DiceTableController;
class OnlineSymbolDisplays;

class TurnChangeCue : public Behaviour<TurnChangeCue> {
  public:
    DiceTableController* table = nullptr;
    OnlineSymbolDisplays* displays = nullptr;
    Label* opponentName = nullptr; // the opponent's card
    GameObject* banner = nullptr;  // faded in and out; starts hidden
    Label* bannerText = nullptr;

    void Start() override {
        CheckWiring("TurnChangeCue", {{"table", table},
                                      {"displays", displays},
                                      {"opponentName", opponentName},
                                      {"banner", banner},
                                      {"bannerText", bannerText}});
    }
    void Update() override;

    // The banner's text for the turn of `thrower`.
    std::string Text(int thrower) const;

    static constexpr float kFadeIn = 0.2f, kShown = 1.6f, kFadeOut = 0.35f;
    static constexpr float kReducedFade = 0.2f; // the fades' share with reduced motion

  private:
    int announced_ = 0; // the thrower last announced; 0 before the first turn
    float shownFor_ = -1;
};

} // namespace velkoda
