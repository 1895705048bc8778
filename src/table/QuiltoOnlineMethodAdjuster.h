#pragma once
// The online symbol display: the chosen symbol in the chooser's own frame as
// soon as it confirms, and on the thrower's table with a short highlight when
// the thrower accepts the choice; also the symbol choice option that the
// chooser sees. It keeps no game state of its own.
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"

#include <vector>

namespace velkoda {

class QuiltoIconSelector;

class QuiltoOnlineMethodAdjuster : public Behaviour<QuiltoOnlineMethodAdjuster> {
  public:
    std::vector<QuiltoIconSelector*> QiS;             // the thrower's symbol displays; at least two
    GameObject* AdminQuiltoIconShow = nullptr;        // the highlight on acceptance
    GameObject* ClientQuiltoButtonOption = nullptr;   // the symbol choice of the player who does not throw
    QuiltoIconSelector* quiltoIconSelector = nullptr; // the chooser's own frame

    // 1: show accepted symbol `ObjectNumber` (from 0) on the thrower's table;
    // 2: show the symbol choice option; anything else hides it.
    void OnlineFunction(int MethodType, int ObjectNumber);
    // Shows symbol `Number` (from 0) in the chooser's own frame.
    void OnlyFrameImageChange(int Number);
    // Empties every display, the chooser's frame included: the symbol of a
    // turn that is over.
    void ClearDisplays();

    void OnCloned(const CloneMap& m) override;

  private:
    Routine Timer();
};

} // namespace velkoda
