/*
 * Switches the online table's symbol pictures on and off. Show opens the choice with mode 2,
 * accepts a symbol with mode 1 and closes the choice with any other mode. An acceptance fills the
 * thrower's displays and starts a timed highlight, while the chooser's frame is filled separately;
 * ClearDisplays hides both but leaves the choice and the highlight alone.
 */
#include "table/OnlineSymbolDisplays.h"

#include "table/SymbolPicture.h"

namespace velkoda {

namespace {
// Null with fewer than two displays or an empty second slot.
GameObject* SecondDisplayParent(const std::vector<SymbolPicture*>& q) {
    return q.size() > 1 && q[1] ? q[1]->Object().Parent() : nullptr;
}
} // namespace

void OnlineSymbolDisplays::Show(int mode, int symbol) {
    if (mode == 2) {
        SetActive(symbolChoice, true);
        return;
    }
    if (mode != 1) {
        SetActive(symbolChoice, false);
        return;
    }
    for (SymbolPicture* s : throwerDisplays)
        if (s) s->Show(symbol);
    SetActive(SecondDisplayParent(throwerDisplays), false);
    SetActive(acceptedHighlight, true);
    // Each acceptance runs its own highlight to the end, even over a later one.
    StartRoutine(HighlightTimer());
}

// The second display's parent, hidden by Show, returns after 1 s; the highlight goes at 2 s.
Routine OnlineSymbolDisplays::HighlightTimer() {
    co_await WaitSeconds(1);
    SetActive(SecondDisplayParent(throwerDisplays), true);
    co_await WaitSeconds(1);
    SetActive(acceptedHighlight, false);
}

void OnlineSymbolDisplays::ShowInChooserFrame(int symbol) {
    if (!chooserFrame) return;
    chooserFrame->Object().SetActive(true);
    chooserFrame->Show(symbol);
}

void OnlineSymbolDisplays::ClearDisplays() {
    for (SymbolPicture* s : throwerDisplays)
        if (s && !s->symbolImages.empty() && s->symbolImages[0])
            SetActive(s->symbolImages[0]->Parent(), false);
    if (chooserFrame) chooserFrame->Object().SetActive(false);
}

void OnlineSymbolDisplays::OnCloned(const CloneMap& m) {
    for (auto& s : throwerDisplays)
        s = m.MapComponent(s);
    acceptedHighlight = m.Map(acceptedHighlight);
    symbolChoice = m.Map(symbolChoice);
    chooserFrame = m.MapComponent(chooserFrame);
}

} // namespace velkoda
