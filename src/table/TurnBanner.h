#pragma once
// A short banner on the online table whenever the turn changes hands:
// "Your turn" or "<name>'s turn", shown for kSeconds of game time.
#include "platform/engine/GameObject.h"
#include "platform/engine/Routine.h"

#include <string>

namespace velkoda {

class Label;

class TurnBanner : public Behaviour<TurnBanner> {
  public:
    Label* Text = nullptr; // the banner's text, a child of this object

    static constexpr double kSeconds = 1.5;

    // `mine`: this phone throws next; `opponent`: the other player's name.
    void Show(bool mine, const std::string& opponent);
    static std::string TextFor(bool mine, const std::string& opponent);

    void OnCloned(const CloneMap& m) override { Text = m.MapComponent(Text); }

  private:
    Routine HideLater();
    RoutineHandle hide_;
};

} // namespace velkoda
