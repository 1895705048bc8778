// Every scene sets every field its components need: a scene builder that
// forgets one shows up here, named, instead of as a control that does nothing.
#include "../support/SceneHarness.h"
#include "common/CrossSceneRecord.h"
#include "common/SceneNames.h"

#include <gtest/gtest.h>

using namespace velkoda;

namespace {

struct SceneCase {
    const char* scene;
    const char* mode; // the cross-scene record's mode when a table needs one; null: no record
};

class SceneWiring : public ::testing::TestWithParam<SceneCase> {};

TEST_P(SceneWiring, EveryRequiredFieldIsSet) {
    const SceneCase& c = GetParam();
    velkoda::testing::SceneHarness h;
    if (c.mode) {
        // The menu's record, as it reaches a table: kept across the scene change.
        GameObject& o = h.world->CreateObject(CrossSceneRecord::kName);
        o.SetTag(CrossSceneRecord::kName);
        auto& record = o.AddComponent<CrossSceneRecord>();
        record.mode = c.mode;
        record.roomCode = "12345678";
        record.playerNumber = 1;
        h.world->DontDestroyOnLoad(o);
    }
    h.Load(c.scene);
    h.world->Advance(0.1);
    EXPECT_EQ(h.world->ActiveSceneName(), c.scene);
    for (const std::string& problem : h.world->WiringProblems())
        ADD_FAILURE() << problem;
}

INSTANTIATE_TEST_SUITE_P(
    AllScenes, SceneWiring,
    ::testing::Values(SceneCase{scene::kSplash, nullptr}, SceneCase{scene::kProfile, nullptr},
                      SceneCase{scene::kMenu, nullptr}, SceneCase{scene::kLocalTable, mode::kLocal},
                      SceneCase{scene::kOnlineTable, mode::kOnline}, SceneCase{scene::kTutorial, nullptr},
                      SceneCase{scene::kLearningTable, nullptr}, SceneCase{scene::kTutorialVideo, nullptr}),
    [](const auto& info) {
        std::string n;
        for (char ch : std::string(info.param.scene))
            if (std::isalnum(static_cast<unsigned char>(ch))) n += ch;
        return n;
    });

} // namespace
