// Every scene sets every field its components need: a scene builder that
// forgets one shows up here, named, instead of as a control that does nothing.
// Every portrait scene covers itself with the same "Turn your phone upright"
// while the phone is held otherwise.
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

void Open(velkoda::testing::SceneHarness& h, const SceneCase& c) {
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
}

TEST_P(SceneWiring, EveryRequiredFieldIsSet) {
    const SceneCase& c = GetParam();
    velkoda::testing::SceneHarness h;
    Open(h, c);
    EXPECT_EQ(h.world->ActiveSceneName(), c.scene);
    for (const std::string& problem : h.world->WiringProblems())
        ADD_FAILURE() << problem;
}

class PortraitScene : public ::testing::TestWithParam<SceneCase> {};

TEST_P(PortraitScene, IsCoveredWhileThePhoneIsNotUpright) {
    const SceneCase& c = GetParam();
    velkoda::testing::SceneHarness h;
    Open(h, c);
    EXPECT_EQ(h.device.requested_, ScreenOrientation::Portrait);
    EXPECT_FALSE(h.Active("OrientationWaitingOverlay"));
    h.device.SetOrientation(ScreenOrientation::LandscapeLeft);
    h.world->Frame();
    ASSERT_TRUE(h.Active("OrientationWaitingOverlay"));
    // On top of everything: no control below takes a tap on the screen.
    const Rect screen{0, 0, h.world->CanvasWidth(), h.world->CanvasHeight()};
    for (GameObject* o : h.world->AllObjects())
        if (o->ActiveInHierarchy() && o->GetComponent<Button>() && o->GetComponent<UiRect>()) {
            const Rect r = o->GetComponent<UiRect>()->ScreenRect();
            if (screen.Contains(r.CenterX(), r.CenterY())) {
                EXPECT_EQ(h.world->PointerTargetAt(r.CenterX(), r.CenterY()), nullptr) << o->Name();
            }
        }
    h.device.SetOrientation(ScreenOrientation::PortraitUpsideDown);
    h.world->Frame();
    EXPECT_FALSE(h.Active("OrientationWaitingOverlay"));
}

std::string CaseName(const ::testing::TestParamInfo<SceneCase>& info) {
    std::string n;
    for (char ch : std::string(info.param.scene))
        if (std::isalnum(static_cast<unsigned char>(ch))) n += ch;
    return n;
}

constexpr SceneCase kPortraitScenes[] = {
    {scene::kSplash, nullptr},          {scene::kProfile, nullptr},           {scene::kMenu, nullptr},
    {scene::kLocalTable, mode::kLocal}, {scene::kOnlineTable, mode::kOnline}, {scene::kTutorial, nullptr},
    {scene::kLearningTable, nullptr}};

INSTANTIATE_TEST_SUITE_P(AllScenes, SceneWiring,
                         ::testing::Values(kPortraitScenes[0], kPortraitScenes[1], kPortraitScenes[2],
                                           kPortraitScenes[3], kPortraitScenes[4], kPortraitScenes[5],
                                           kPortraitScenes[6], SceneCase{scene::kTutorialVideo, nullptr}),
                         CaseName);
// Every scene but the clip's, which is a landscape one.
INSTANTIATE_TEST_SUITE_P(AllPortraitScenes, PortraitScene, ::testing::ValuesIn(kPortraitScenes), CaseName);

} // namespace
