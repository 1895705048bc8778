#pragma once
// The scene registry of the game: every scene's builder, registered by the
// scene's name (common/SceneNames.h). The app opens with the splash; the game
// never loads it by name.
#include "common/SceneNames.h"
#include "platform/engine/World.h"
#include "scenes/GameContext.h"

namespace velkoda {

void RegisterScenes(World& world, const GameContext& context);

// One builder per scene, each in its own file.
void BuildSplashScene(World& world, const GameContext& context);
void BuildProfileScene(World& world, const GameContext& context);
void BuildMenuScene(World& world, const GameContext& context);
void BuildOnlineTableScene(World& world, const GameContext& context);
// The dice tables: the local table, the table the tutorial runs on, and a
// learning table that throws its own six dice at once.
void BuildLocalTableScene(World& world, const GameContext& context);
void BuildTutorialScene(World& world, const GameContext& context);
void BuildLearningTableScene(World& world, const GameContext& context);
void BuildTutorialVideoScene(World& world, const GameContext& context);

// The avatar pictures, the same lists in the same order on every screen
// that shows a profile.
const std::vector<std::string>& MalePictures();
const std::vector<std::string>& FemalePictures();

} // namespace velkoda
