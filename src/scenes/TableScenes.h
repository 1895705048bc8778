#pragma once
// The dice table scenes: "Lawkal" (the local table), "Tutorial" (the table
// the tutorial runs on) and "DiceLearning" (a learning table that throws its
// own six dice at once).
#include "platform/engine/World.h"

namespace velkoda::scenes {

void BuildLawkal(World& world);
void BuildTutorial(World& world);
void BuildDiceLearning(World& world);

// Registers the three under their names.
void RegisterTableScenes(World& world);

} // namespace velkoda::scenes
