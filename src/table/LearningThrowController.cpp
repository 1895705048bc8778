#include "table/LearningThrowController.h"

#include "platform/engine/World.h"
#include "table/DiceThrow.h"

namespace velkoda {

void LearningThrowController::Start() {
    StartTable();
    for (std::size_t i = 0; i < 6; ++i)
        MoveTo(sceneDice[i], launchPoints[i]);
    if (recordedDiceParent) recordedThrowAnimator = recordedDiceParent->GetComponent<Animator>();
    RequestThrow(); // the learning table throws at once
}

void LearningThrowController::RequestThrow() {
    ShowPerspectiveView();
    SetActive(cover, false);
    for (std::size_t i = 0; i < 6; ++i) {
        ShuffleForDie();
        GameObject* die = sceneDice[i];
        if (!die) continue;
        // The scene die itself goes back to its launch point, turned at
        // random like the local table's dice, keeping whatever velocity it
        // still has.
        if (const GameObject* at = launchPoints[i])
            die->GetTransform().SetPositionAndRotation(
                at->GetTransform().Position(),
                table::LaunchRotation(at->GetTransform().Rotation(), GetWorld().Rng()));
        Launch(i, *die);
    }
    AnnounceFaces(false);
}

} // namespace velkoda
