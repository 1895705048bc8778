/*
 * Shows the symbol chosen in an online turn by switching scene objects and icon selectors.
 * OnlineFunction branches on the method type, and an acceptance leaves the rest of its display to
 * the Timer routine, while OnlyFrameImageChange and ClearDisplays switch the chooser's frame on
 * and off. Unset object pointers are skipped.
 */
#include "table/QuiltoOnlineMethodAdjuster.h"

#include "table/QuiltoIconSelector.h"

namespace velkoda {

namespace {
void SetActive(GameObject* o, bool on) {
    if (o) o->SetActive(on);
}
// Gives null when there are fewer than two displays or the second is unset, which SetActive then
// ignores.
GameObject* SecondDisplayParent(const std::vector<QuiltoIconSelector*>& q) {
    return q.size() > 1 && q[1] ? q[1]->Object().Parent() : nullptr;
}
} // namespace

void QuiltoOnlineMethodAdjuster::OnlineFunction(int MethodType, int ObjectNumber) {
    if (MethodType == 2) {
        SetActive(ClientQuiltoButtonOption, true);
        return;
    }
    if (MethodType != 1) {
        SetActive(ClientQuiltoButtonOption, false);
        return;
    }
    for (QuiltoIconSelector* s : QiS)
        if (s) s->ChangeImage(ObjectNumber);
    // The second display stays hidden at first: Timer brings it back after 1 second and switches
    // the highlight off after 2.
    SetActive(SecondDisplayParent(QiS), false);
    SetActive(AdminQuiltoIconShow, true);
    // Each acceptance runs its own highlight to the end, even over a later one.
    StartRoutine(Timer());
}

Routine QuiltoOnlineMethodAdjuster::Timer() {
    co_await WaitSeconds(1);
    SetActive(SecondDisplayParent(QiS), true);
    co_await WaitSeconds(1);
    SetActive(AdminQuiltoIconShow, false);
}

void QuiltoOnlineMethodAdjuster::OnlyFrameImageChange(int Number) {
    if (!quiltoIconSelector) return;
    quiltoIconSelector->Object().SetActive(true);
    quiltoIconSelector->ChangeImage(Number);
}

void QuiltoOnlineMethodAdjuster::ClearDisplays() {
    for (QuiltoIconSelector* s : QiS)
        if (s && !s->QuiltoImages.empty() && s->QuiltoImages[0])
            SetActive(s->QuiltoImages[0]->Parent(), false);
    if (quiltoIconSelector) quiltoIconSelector->Object().SetActive(false);
}

void QuiltoOnlineMethodAdjuster::OnCloned(const CloneMap& m) {
    for (auto& s : QiS)
        s = m.MapComponent(s);
    AdminQuiltoIconShow = m.Map(AdminQuiltoIconShow);
    ClientQuiltoButtonOption = m.Map(ClientQuiltoButtonOption);
    quiltoIconSelector = m.MapComponent(quiltoIconSelector);
}

} // namespace velkoda
