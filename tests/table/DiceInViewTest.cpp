// Every die at rest is in full view: on the cloth, inside the rim, and under
// no control or panel, in the perspective view and in the top view, on
// phone screens from 9:16 to 9:21. A few hundred seeded throws on the real
// table scenes, each die's corners projected into the screen.
#include "DiceView.h"
#include "TableFixture.h"

#include "table/ThrowController.h"

using namespace velkoda;
using velkoda::testing::DiceView;
using velkoda::testing::TableWorld;

namespace {

// Throws until `throws` have come to rest and checks every die of each.
void CheckThrows(const std::string& scene, int height, int throws, std::uint32_t seed, SafeInsets safe = {}) {
    SCOPED_TRACE(scene + " at 540x" + std::to_string(height) + (safe.top > 0 ? " with a notch" : ""));
    TableWorld t(seed, 540, height);
    t.device.safeArea = safe;
    t.Load(scene);
    auto* bh = t.world.FindObjectOfType<ThrowController>();
    ASSERT_NE(bh, nullptr);
    Camera* camera = Camera::Main(t.world);
    ASSERT_NE(camera, nullptr);
    DiceView view;
    for (int n = 0; n < throws; ++n) {
        bh->RequestThrow();
        const double start = t.world.Time().Seconds();
        bool settled = false;
        while (!settled && t.world.Time().Seconds() - start < 30) {
            t.Tick(6);
            settled = !bh->GuardActive();
            for (GameObject* d : t.Dice())
                settled = settled && d && d->GetComponent<Rigidbody>()->IsSleeping() &&
                          d->GetTransform().Position().y < 0.45f;
        }
        ASSERT_TRUE(settled) << "throw " << n;
        t.Tick(60); // the throw hint is back
        view.Check(t.world, *camera, t.Dice(), "of throw " + std::to_string(n));
    }
    EXPECT_EQ(view.Faults(), 0) << "first: " << view.First();
}

// 9:16, 9:19.5 and 9:21 (the canvas is 540 units wide on every portrait phone).
TEST(DiceInView, EveryDieAtRestIsOnTheClothAndUnderNoControlOnTheLocalTable) {
    for (int height : {960, 1170, 1260})
        CheckThrows("Lawkal", height, 100, 31 + static_cast<std::uint32_t>(height));
}

// A notch and a home bar push the controls in; the table is framed below
// and above them, so no die lies under a control or the covered edges.
// Deeper than a real phone's, so the bands' own slack cannot hide a framing
// that forgets them.
TEST(DiceInView, WithANotchAndAHomeBarTheTableMovesInWithTheControls) {
    CheckThrows("Lawkal", 1170, 30, 5, SafeInsets{220, 0, 160, 0});
}

TEST(DiceInView, TheTutorialsHintsCoverNoDieAtRest) {
    for (int height : {960, 1260})
        CheckThrows("Tutorial", height, 10, 7);
}

} // namespace
