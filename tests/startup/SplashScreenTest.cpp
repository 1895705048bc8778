/*
 * Runs the splash scene on simulated time and checks when it asks for the next scene and which one
 * it picks. Marker files and preferences are put in place before Load, so the scene finds them
 * however early it looks. Of these inputs the profile marker alone decides between Account and
 * MainScene; the others vary to show that they change nothing. A tap or Enter ends the wait early
 * by the same route.
 */
#include "../support/SceneHarness.h"

#include "platform/engine/Animator.h"
#include "platform/engine/Log.h"
#include "startup/MarkerFiles.h"

using namespace velkoda;
using velkoda::testing::SceneHarness;

namespace {

struct SplashCase {
    const char* what;
    bool profileMarker;
    bool tutorialMarker;
    const char* acInfo;
    const char* expect;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's description
// instead of the struct's raw bytes.
void PrintTo(const SplashCase& c, std::ostream* os) {
    *os << c.what;
}

class SplashRouting : public ::testing::TestWithParam<SplashCase> {};

TEST_P(SplashRouting, RoutesByTheProfileMarkerOnlyAfterFivePointSixSeconds) {
    const SplashCase& c = GetParam();
    SceneHarness h;
    // Written empty on purpose: the marker's existence picks the route, not its content.
    if (c.profileMarker) WriteTextFile(h.Path(kProfileMarker), "");
    if (c.tutorialMarker) WriteTextFile(h.Path(kTutorialMarker), "x");
    // An empty text leaves the key unset instead of storing an empty profile.
    if (*c.acInfo) h.world->Prefs().SetString(keys::kACInfo, c.acInfo);
    h.world->Prefs().SetInt(keys::kStartPack, 1);
    h.Load(scene::kSplash);
    EXPECT_EQ(h.world->Prefs().GetInt(keys::kStartPack), 2);
    // The steps bracket two moments: the animation flag is off at 4.98 s and on at 5.02 s, and no
    // scene is requested at 5.57 s but one is by 5.67 s.
    h.world->Advance(4.98);
    EXPECT_FALSE(h.world->Find("Logo")->GetComponent<Animator>()->GetBool("StartAnim"));
    h.world->Advance(0.04);
    EXPECT_TRUE(h.world->Find("Logo")->GetComponent<Animator>()->GetBool("StartAnim"));
    h.world->Advance(0.55);
    EXPECT_TRUE(h.world->SceneRequests().empty());
    h.world->Advance(0.1);
    EXPECT_EQ(h.LastRequest(), c.expect) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Splash, SplashRouting,
                         ::testing::Values(SplashCase{"first start", false, false, "", "Account"},
                                           SplashCase{"profile stored but no marker", false, true, "M,3,Zovu",
                                                      "Account"},
                                           SplashCase{"marker only", true, false, "", "MainScene"},
                                           SplashCase{"both markers", true, true, "F,1,Rure", "MainScene"}));

// A tap (or Enter) takes the route at once, the same one the wait would
// have taken; the end of the wait then asks for nothing more.
TEST(Splash, ATapTakesTheRouteAtOnce) {
    for (bool profile : {false, true}) {
        for (bool byKey : {false, true}) {
            SceneHarness h;
            if (profile) WriteTextFile(h.Path(kProfileMarker), "");
            h.Load(scene::kSplash);
            h.world->Advance(0.3);
            if (byKey) {
                h.world->InjectKey(Key::Enter);
                h.world->Frame();
            } else {
                h.Click("SplashTap");
            }
            const char* expected = profile ? "MainScene" : "Account";
            EXPECT_EQ(h.world->ActiveSceneName(), expected) << profile << byKey;
            // Comparing the whole list also catches a repeated request.
            EXPECT_EQ(h.world->SceneRequests(), std::vector<std::string>{expected});
            EXPECT_NE(h.world->FindWithTag("SkoorBitObject"), nullptr) << "the services object is kept";
        }
    }
    // Tapped just as the wait ends: one request only.
    SceneHarness h;
    h.Load(scene::kSplash);
    // The tap lands at 5.59 s and the next step passes 5.6 s, so a wait still running would add a
    // second request.
    h.world->Advance(5.59);
    h.world->Tap(270, 480);
    h.world->Advance(0.1);
    EXPECT_EQ(h.world->SceneRequests().size(), 1u);
}

TEST(Splash, SilencesTheLogAndKeepsTheServicesObject) {
    // Switched on first, so that the off state after Load is the scene's doing.
    Log::SetEnabled(true);
    SceneHarness h;
    h.Load(scene::kSplash);
    EXPECT_FALSE(Log::Enabled());
    h.world->Advance(5.7);
    h.world->Frame();
    EXPECT_EQ(h.world->ActiveSceneName(), "Account");
    // Looked up once Account is active, so finding it shows that it outlived the scene change.
    GameObject* services = h.world->FindWithTag("SkoorBitObject");
    ASSERT_NE(services, nullptr);
    EXPECT_EQ(services->Name(), "Services");
    // The switch is static and outlives the harness, so later tests in this process would inherit
    // it.
    Log::SetEnabled(true);
}

} // namespace
