#pragma once
// The online symbol display: the chosen symbol in the chooser's own frame as
// soon as it confirms, and on the thrower's table with a short highlight when
// the thrower accepts the choice; also the symbol choice option that the
// chooser sees. It keeps no game state of its own.
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"

#include <vector>

namespace velkoda {

class SymbolPicture;

class OnlineSymbolDisplays : public Behaviour<OnlineSymbolDisplays> {
  public:
    std::vector<SymbolPicture*> throwerDisplays; // the thrower's symbol displays; at least two
    GameObject* acceptedHighlight = nullptr;     // the highlight on acceptance
    GameObject* symbolChoice = nullptr;          // the symbol choice of the player who does not throw
    SymbolPicture* chooserFrame = nullptr;       // the chooser's own frame

    // 1: show accepted symbol `symbol` (from 0) on the thrower's table;
    // 2: show the symbol choice option; anything else hides it.
    void Start() override {
        CheckWiring("OnlineSymbolDisplays", {{"throwerDisplays", throwerDisplays.size() >= 2},
                                             {"acceptedHighlight", acceptedHighlight},
                                             {"symbolChoice", symbolChoice},
                                             {"chooserFrame", chooserFrame}});
    }
    void Show(int mode, int symbol);
    // Shows symbol `Number` (from 0) in the chooser's own frame.
    void ShowInChooserFrame(int symbol);
    // Empties every display, the chooser's frame included: the symbol of a
    // turn that is over.
    void ClearDisplays();

    void OnCloned(const CloneMap& m) override;

  private:
    Routine HighlightTimer();
};

} // namespace velkoda
