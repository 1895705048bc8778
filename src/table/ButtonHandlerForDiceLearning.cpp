#include "table/ButtonHandlerForDiceLearning.h"

#include "platform/engine/World.h"
#include "table/DiceThrow.h"

namespace velkoda {

namespace {
void SetActive(GameObject* o, bool on) {
    if (o) o->SetActive(on);
}
} // namespace

void ButtonHandlerForDiceLearning::Start() {
    World& world = GetWorld();
    world.Prefs().SetInt("StartPack", 1);
    SceneName = world.ActiveSceneName();
    TempObj = {};
    for (std::size_t i = 0; i < 6; ++i)
        MoveTo(QuiltoDice[i], ThrowPosition[i]);
    if (QuiltoParent) Quiltoanimator = QuiltoParent->GetComponent<Animator>();
    ButtonClicked(); // the learning table throws at once
}

void ButtonHandlerForDiceLearning::ButtonClicked() {
    PerspectiveCamera();
    SetActive(Cover, false);
    for (std::size_t i = 0; i < 6; ++i) {
        ShuffleForDie();
        GameObject* die = QuiltoDice[i];
        if (!die) continue;
        // The scene die itself goes back to its launch point, turned at
        // random like the local table's dice, keeping whatever velocity it
        // still has.
        if (const GameObject* at = ThrowPosition[i])
            die->GetTransform().SetPositionAndRotation(
                at->GetTransform().Position(),
                table::LaunchRotation(at->GetTransform().Rotation(), GetWorld().Rng()));
        Launch(i, *die);
    }
}

} // namespace velkoda
