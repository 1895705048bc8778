// The local table with real physics: throws, the guard, shakes, the cover,
// the top view, the sound switch and the knock.
#include "TableFixture.h"

#include "platform/engine/Scene3D.h"
#include "table/DiceFadeOut.h"
#include "table/DieBody.h"
#include "table/FaceReader.h"
#include "table/SymbolNames.h"
#include "table/TableLayout.h"
#include "table/ThrowControlLook.h"
#include "table/ThrowController.h"

#include "platform/engine/BoxCollider.h"
#include "platform/engine/Rigidbody.h"

#include <algorithm>
#include <chrono>
#include <vector>

using namespace velkoda;
using velkoda::physics::Pose;
using velkoda::testing::TableWorld;

namespace {

// Drives the local table through taps, keys, shakes and buttons, or by calling the controller,
// then moves the manual clock and checks the dice, the controls, the camera and the sounds. Pushed
// input waits for a frame, so a `Tick` or `Advance` has to follow it, while `RequestThrow` acts at
// once. An accepted throw replaces the six dice, which lets tests compare pointers to tell whether
// one happened. The old dice stay until the end of that frame, so a lookup by name needs a further
// frame first.
struct LocalTable : ::testing::Test {
    TableWorld t;
    ThrowController* bh = nullptr;
    // Runs for every test on a new fixture, so no dice or guard carry over. The controller is
    // looked up after the load because the scene creates it.
    void SetUp() override {
        t.Load("Lawkal");
        bh = &t.Comp<ThrowController>("GameManager");
    }
    void Tap() {
        // Queues a press and a release at the same point; the caller must run a frame before
        // looking for an effect.
        t.device.Push({PointerEvent::Type::Down, 270, 400, 0}),
            t.device.Push({PointerEvent::Type::Up, 270, 400, 0});
    }
    // False while dice are missing, as before the first throw. A flat die's centre is at about
    // 0.4, so one that sleeps at 0.45 or higher is leaning or lying on something and does not
    // count.
    bool AllAsleepFlat() {
        for (GameObject* d : t.Dice()) {
            if (!d || !d->GetComponent<Rigidbody>()->IsSleeping() || d->GetTransform().Position().y >= 0.45f)
                return false;
        }
        return true;
    }
};

} // namespace

TEST_F(LocalTable, ATapThrowsSixDiceFromTheLaunchPointsAndTheyComeToRestOnTheTable) {
    EXPECT_EQ(t.world.Prefs().GetInt("StartPack"), 1);
    for (GameObject* d : t.Dice())
        EXPECT_EQ(d, nullptr) << "the first throw finds no dice";

    bh->RequestThrow(); // as the tap would, but between frames so the start is visible
    auto dice = t.Dice();
    for (int i = 0; i < 6; ++i) {
        ASSERT_NE(dice[static_cast<std::size_t>(i)], nullptr) << i;
        // Names count from 1 and arrays from 0: `dice[0]` is "Dice 1" and starts from
        // "ThrowPosition1".
        const auto& launch = t.Get("ThrowPosition" + std::to_string(i + 1)).GetTransform();
        EXPECT_EQ(dice[static_cast<std::size_t>(i)]->GetTransform().Position(), launch.Position());
        EXPECT_EQ(dice[static_cast<std::size_t>(i)], bh->ThrownDice()[static_cast<std::size_t>(i)]);
    }
    EXPECT_EQ(t.world.Find("Dice"), nullptr) << "the template stays off";

    // Negative means not settled yet. The loop allows 1200 frames of 1/60 s, which is 20 s, and
    // stops at the first frame with all six at rest. The value is the world's time, so it includes
    // the little that passed before the throw.
    double settled = -1;
    for (int frame = 0; frame < 60 * 20 && settled < 0; ++frame) {
        t.Tick();
        if (AllAsleepFlat()) settled = t.world.Time().Seconds();
    }
    ASSERT_GT(settled, 0) << "six dice at rest within 20 s";
    EXPECT_LT(settled, 8.0);
    for (GameObject* d : t.Dice())
        EXPECT_TRUE(TableWorld::OnTable(*d)) << d->Name();
}

// Space throws as a tap does; once all six dice rest, their faces are
// said in die order, with the symbols' own names, exactly as the dice read.
TEST_F(LocalTable, SpaceThrowsAndTheRestingFacesAreSaid) {
    t.device.PushKey(Key::Space);
    t.Tick();
    ASSERT_NE(t.Dice()[0], nullptr) << "Space threw";
    // Drops whatever was said earlier; a leftover would end the waiting loop at once and be taken
    // for the dice.
    t.device.announcements.clear();
    for (int frame = 0; frame < 60 * 20 && t.device.announcements.empty(); ++frame)
        t.Tick();
    ASSERT_EQ(t.device.announcements.size(), 1u);
    for (GameObject* d : t.Dice())
        EXPECT_TRUE(d->GetComponent<Rigidbody>()->IsSleeping()) << "said only once every die rests";
    // The separator goes in front of every name but the first, so six names are joined by five
    // commas.
    std::string expected;
    for (GameObject* d : t.Dice())
        expected += (expected.empty() ? "" : ", ") + SymbolName(d->GetComponent<FaceReader>()->UpFace());
    EXPECT_EQ(t.device.announcements[0], expected);
    t.Tick(120);
    EXPECT_EQ(t.device.announcements.size(), 1u) << "dice that stay down are not said again";

    // With the settings panel over the table, Space throws nothing.
    t.Tick(60);
    // The guard has long run out by now, so the open panel is the one thing left to hold the throw
    // back. An unchanged pointer shows that the die was not replaced.
    GameObject* before = t.Dice()[0];
    t.world.Find("SettingsButton")->GetComponent<Button>()->Click();
    // Gives the panel a frame to open before the key arrives.
    t.Tick();
    t.device.PushKey(Key::Space);
    t.Tick();
    EXPECT_EQ(t.Dice()[0], before);
}

TEST_F(LocalTable, TheGuardTurnsRequestsWithinTwoSecondsIntoNothing) {
    Tap();
    t.Tick();
    const auto first = t.Dice();
    ASSERT_NE(first[0], nullptr);
    EXPECT_TRUE(bh->GuardActive());
    t.world.Advance(1.0);
    Tap();
    t.world.Advance(0.5);
    EXPECT_EQ(t.Dice(), first) << "a request inside the guard does nothing";
    t.world.Advance(0.6); // 2.1 s after the throw
    // Also shows that the dropped tap at 1 s did not restart the guard; if it had, the guard would
    // last until 3 s.
    EXPECT_FALSE(bh->GuardActive());
    Tap();
    t.Tick();
    t.Tick(); // the old dice go at the end of the frame of the throw
    const auto second = t.Dice();
    for (std::size_t i = 0; i < 6; ++i) {
        ASSERT_NE(second[i], nullptr);
        EXPECT_NE(second[i], first[i]);
    }
    // Counts by prefix over all objects, since a lookup by name returns a single object and would
    // hide a leftover twin. The trailing space keeps the template "Dice" out of the count.
    int named = 0;
    for (GameObject* o : t.world.AllObjects())
        named += o->Name().rfind("Dice ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(named, 6) << "the old six vanish as the new six appear";
}

TEST_F(LocalTable, TheThrowControlLooksUnusableExactlyWhileATapWouldNotThrow) {
    auto& control = t.Get("ThrowControl");
    auto& ring = *t.Get("ThrowRing").GetComponent<Image>();
    // Taken before the first tap, as the reference for how the ring looks when a throw is
    // possible.
    const Color usableRing = ring.color;
    // Both signs must agree: full opacity and the exact starting ring colour.
    auto looksUsable = [&] { return control.GetComponent<UiRect>()->alpha == 1 && ring.color == usableRing; };
    t.Tick();
    EXPECT_TRUE(looksUsable());
    Tap();
    t.Tick();
    EXPECT_TRUE(bh->GuardActive());
    EXPECT_FALSE(looksUsable()) << "grey while the guard drops taps";
    EXPECT_NE(ring.color, usableRing);
    t.world.Advance(2.1);
    EXPECT_FALSE(bh->GuardActive());
    EXPECT_TRUE(looksUsable());
}

TEST_F(LocalTable, TheOldDiceFadeOutWhereTheyLayWhileTheNewOnesAreThrown) {
    Tap();
    // Long enough to pass the guard and let the dice come to rest. The positions noted next are
    // later compared exactly, so a die still rolling would fail the test.
    t.world.Advance(3.0);
    std::vector<Vec3> lay;
    for (GameObject* d : t.Dice())
        lay.push_back(d->GetTransform().Position());
    Tap();
    t.Tick();
    // Gathers the list anew on each call, because the fading objects disappear as time moves on.
    auto fading = [&] {
        std::vector<GameObject*> out;
        for (GameObject* o : t.world.AllObjects())
            if (o->Name() == DiceFadeOut::kName) out.push_back(o);
        return out;
    };
    ASSERT_EQ(fading().size(), 6u);
    for (GameObject* g : fading()) {
        EXPECT_EQ(g->GetComponent<Rigidbody>(), nullptr) << "nothing the physics sees";
        EXPECT_EQ(g->GetComponent<BoxCollider>(), nullptr);
        EXPECT_NE(std::find(lay.begin(), lay.end(), g->GetTransform().Position()), lay.end());
        // One frame after the throw the fade has already begun, yet the objects are still there.
        EXPECT_LT(g->GetComponent<MeshRenderer>()->color.a, 1.0f);
    }
    t.world.Advance(DiceFadeOut::kSeconds + 0.1);
    EXPECT_TRUE(fading().empty()) << "gone once faded";

    // A player who asked for less motion sees them go almost at once.
    t.device.reducedMotion = true;
    t.world.Advance(3.0);
    // The setting is changed before this throw, so these six fade-outs are made with it on.
    Tap();
    t.Tick();
    ASSERT_EQ(fading().size(), 6u);
    t.world.Advance(DiceFadeOut::kReducedSeconds + 0.02);
    EXPECT_TRUE(fading().empty());
}

TEST_F(LocalTable, AShakeBurstIsOneThrowAndAStillPhoneNeverThrows) {
    t.world.Advance(3.0);
    EXPECT_EQ(t.Dice()[0], nullptr) << "a phone lying still";
    // A third of a second of jolts that change direction every frame, as in a real shake. The
    // first accepted one starts the guard, which has to absorb the rest.
    for (int frame = 0; frame < 20; ++frame) {
        t.device.Jolt({frame % 2 ? 2.5f : -2.5f, 1.5f, 0});
        t.Tick();
    }
    const auto thrown = t.Dice();
    ASSERT_NE(thrown[0], nullptr);
    // At most 1.83 s after the throw, still inside the guard, so the dice must be the same. The
    // 0.3 s added below bring it to about 2.13 s, just past it.
    t.world.Advance(1.5);
    EXPECT_EQ(t.Dice(), thrown);
    // 2 s after the accepted throw a new shake throws again.
    t.world.Advance(0.3);
    t.device.Jolt({3, 0, 0});
    t.Tick();
    // The first frame throws; the second makes sure the old dice are gone, so that the name finds
    // a new one.
    t.Tick();
    EXPECT_NE(t.Dice()[0], thrown[0]);
}

TEST_F(LocalTable, TheCoverHidesForOneAndAHalfSecondsAndATopViewThrowReturnsToPerspective) {
    GameObject& cover = t.Get("Cover");
    Camera* cam = Camera::Main(t.world);
    ASSERT_NE(cam, nullptr);
    EXPECT_FALSE(cam->orthographic) << "the scene start switched to the perspective view";
    EXPECT_FLOAT_EQ(cam->fieldOfView, 62);
    t.Comp<Button>("TopViewButton").Click();
    EXPECT_TRUE(cam->orthographic);
    EXPECT_EQ(bh->InTopView(), 1);

    // The checks up to the next `Advance` run without a frame between, so the view and the cover
    // must change within the request itself.
    bh->RequestThrow();
    EXPECT_FALSE(cam->orthographic);
    EXPECT_EQ(bh->InTopView(), 0);
    EXPECT_FALSE(cover.ActiveSelf());
    // Together with the next step this brackets the 1.5 s: still hidden at 1.4 s, back at 1.6 s.
    t.world.Advance(1.4);
    EXPECT_FALSE(cover.ActiveSelf());
    t.world.Advance(0.2);
    EXPECT_TRUE(cover.ActiveSelf());
}

TEST_F(LocalTable, TheSoundSwitchMutesOnlyDiceMadeAfterIt) {
    bh->RequestThrow();
    t.world.Advance(1.0);
    const auto loud = t.Dice();
    EXPECT_FALSE(t.device.sounds.empty()) << "dice landing hard on the cloth knock";
    for (const auto& s : t.device.sounds) {
        EXPECT_EQ(s.clip, "sounds/knock.wav");
        EXPECT_FLOAT_EQ(s.pitch, 1.45f);
        // The volume may lie between 0.6 and 1.44; the small extra allows for float rounding.
        EXPECT_GE(s.volume, 1.0f - 0.4f - 1e-5f);
        EXPECT_LE(s.volume, 1.45f - 0.01f + 1e-5f);
    }
    t.Comp<Toggle>("SoundButton").SetIsOn(false);
    EXPECT_TRUE(bh->Muted());
    // No throw has happened since `loud` was filled, so these pointers still refer to living dice.
    for (GameObject* d : loud)
        EXPECT_FALSE(d->GetComponent<DieBody>()->muted);
    // Brings the time since the first throw to 2.2 s; inside the guard the second request would do
    // nothing.
    t.world.Advance(1.2);
    // Cleared after the wait, because the first dice are not muted and may have knocked during it.
    t.device.sounds.clear();
    bh->RequestThrow();
    // Asks the controller instead of searching by name, since the old dice with the same names
    // exist until the frame ends.
    for (GameObject* d : bh->ThrownDice())
        EXPECT_TRUE(d->GetComponent<DieBody>()->muted);
    t.world.Advance(3.0);
    EXPECT_TRUE(t.device.sounds.empty());
}

TEST(TableScenes, SceneStartPlacesTheWallsOnThePlayingAreaWithoutWaitingRealTime) {
    TableWorld t;
    // Real time, unlike the world's clock. If the block really slept, loading would take at least
    // 200 ms and miss the 150 ms limit.
    const auto before = std::chrono::steady_clock::now();
    t.Load("Tutorial");
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(150))
        << "the 200 ms block goes through the manual clock";
    // The walls' inner faces on the cloth's edges (walls 1 and 0.6 thick;
    // screen-right is -Z), whatever the screen.
    const float hx = table::TableLayout::kHalfX, hz = table::TableLayout::kHalfZ;
    // A wall's centre lies half its thickness beyond the edge: 0.5 for the walls 1 thick, 0.3 for
    // those 0.6 thick.
    EXPECT_NEAR(t.Get("TopWall").GetTransform().Position().x, hx + 0.5f, 1e-4f);
    EXPECT_NEAR(t.Get("BottomWall").GetTransform().Position().x, -hx - 0.5f, 1e-4f);
    EXPECT_NEAR(t.Get("RightWall").GetTransform().Position().z, -hz - 0.3f, 1e-4f);
    EXPECT_NEAR(t.Get("LeftWall").GetTransform().Position().z, hz + 0.3f, 1e-4f);
    EXPECT_FLOAT_EQ(t.Get("LeftWall").GetTransform().Position().y, 1.53f);
    EXPECT_NEAR(t.Get("Sheet").GetTransform().LossyScale().x, 2 * hx, 1e-5f);
    EXPECT_NEAR(t.Get("Sheet").GetTransform().LossyScale().z, 2 * hz, 1e-5f);
    EXPECT_EQ(t.world.Prefs().GetInt("StartPack"), 1);
}

TEST(TableScenes, TheSameSeedThrowsTheSameDiceToTheSamePoses) {
    // Each call builds its own world, so nothing but the seed can link two runs.
    auto run = [](std::uint32_t seed) {
        TableWorld t(seed);
        t.Load("Lawkal");
        auto& bh = t.Comp<ThrowController>("GameManager");
        std::vector<Pose> poses;
        for (int n = 0; n < 3; ++n) {
            bh.RequestThrow();
            // Outlasts the guard, so all three requests throw and a run yields 18 poses.
            t.world.Advance(4.0);
            for (GameObject* d : t.Dice())
                poses.push_back({d->GetTransform().Position(), d->GetTransform().Rotation()});
        }
        return poses;
    };
    const auto a = run(31), b = run(31), c = run(32);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Compared without a tolerance: the same seed must repeat the physics exactly, not
        // roughly.
        EXPECT_EQ(a[i].position, b[i].position) << i;
        EXPECT_EQ(a[i].rotation, b[i].rotation) << i;
    }
    // One differing position is enough, as single dice could end in the same place by chance.
    bool differs = false;
    for (std::size_t i = 0; i < a.size(); ++i)
        differs = differs || !(a[i].position == c[i].position);
    EXPECT_TRUE(differs) << "another seed, other throws";
}
