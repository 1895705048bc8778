/*
 * Ties scene names to their builder functions, so the world can build a scene later from its name
 * alone, and supplies the two lists of avatar paths.
 */
#include "scenes/Scenes.h"
#include "common/SceneNames.h"

namespace velkoda {

namespace {
std::vector<std::string> Pictures(const std::string& kind) {
    std::vector<std::string> out;
    // Numbering starts at 1: "male" gives avatars/male1.png to avatars/male6.png. The bound sets
    // the length of both lists.
    for (int i = 1; i <= 6; ++i)
        out.push_back("avatars/" + kind + std::to_string(i) + ".png");
    return out;
}
} // namespace

const std::vector<std::string>& MalePictures() {
    // Built on the first call and kept until the program exits, so callers may hold on to the
    // returned reference.
    static const auto list = Pictures("male");
    return list;
}
const std::vector<std::string>& FemalePictures() {
    static const auto list = Pictures("female");
    return list;
}

void RegisterScenes(World& world, const GameContext& context) {
    // The builders keep a copy of the context: scenes are built long after
    // registration.
    auto reg = [&](const char* name, void (*build)(World&, const GameContext&)) {
        // The function pointer is captured by value as well, because the parameter is gone once
        // reg returns.
        world.RegisterScene(name, [build, context](World& w) { build(w, context); });
    };
    reg(scene::kSplash, &BuildSplashScene);
    reg(scene::kProfile, &BuildProfileScene);
    reg(scene::kMenu, &BuildMenuScene);
    reg(scene::kOnlineTable, &BuildOnlineTableScene);
    reg(scene::kLocalTable, &BuildLocalTableScene);
    reg(scene::kTutorial, &BuildTutorialScene);
    reg(scene::kLearningTable, &BuildLearningTableScene);
    reg(scene::kTutorialVideo, &BuildTutorialVideoScene);
}

} // namespace velkoda
