// Shake detection, the press decoration, the symbol button group, the wall
// placement and the symbol image.
#include "TableFixture.h"

#include "platform/engine/Scene3D.h"
#include "platform/engine/Ui.h"
#include "table/PressedThrowControl.h"
#include "table/ShakeDetector.h"
#include "table/SymbolButtons.h"
#include "table/SymbolPicture.h"
#include "table/TableFraming.h"
#include "table/ThrowController.h"
#include "tutorial/TutorialGuide.h"

using namespace velkoda;
using velkoda::testing::TableWorld;

// Covers the helpers around a throw: shake detection, decorations hidden under a pressed control,
// the symbol choice and its picture, and walls placed from the camera's view. The shake tests load
// whole scenes through TableWorld, where a shake that counts shows as a thrown die. The others
// build bare objects in a World of their own and call the components directly. Where a component
// sets itself up at its start, a world.Frame() must run before the first check.
TEST(ShakeDetection, TheThresholdIsASquaredDeviationOfTwoG) {
    // A jolt j on top of a still phone deviates from the low-passed value by
    // j * (1 - 1/60) in its frame.
    const float exact = 2.0f / (1.0f - 1.0f / 60.0f);
    // exact is about 2.034. At 0.999 of it the deviation is 1.998 and its square 3.992, below 4;
    // at 1.001 it is 2.002 and 4.008, above. Each case gets a fresh table, so no die or shaken
    // flag carries over.
    for (auto [jolt, throws] : {std::pair{exact * 0.999f, false}, std::pair{exact * 1.001f, true}}) {
        TableWorld t;
        t.Load("Lawkal");
        EXPECT_FLOAT_EQ(t.Comp<ShakeDetector>("GameManager").Threshold(), 4.0f);
        // A second of stillness comes first, so the jolt is the only deviation from the low-passed
        // value.
        t.world.Advance(1.0);
        t.device.Jolt({0, jolt, 0});
        t.Tick();
        EXPECT_EQ(t.world.Find("Dice 1") != nullptr, throws) << jolt;
        EXPECT_EQ(t.Comp<ShakeDetector>("GameManager").shaken, throws);
    }
}

TEST(ShakeDetection, InTheTutorialOnlyTheFirstShakeCounts) {
    TableWorld t;
    t.Load("Tutorial");
    auto& tutorial = t.Comp<TutorialGuide>("TutorialHandler");
    auto& shake = t.Comp<ShakeDetector>("TutorialHandler");
    t.device.Jolt({3, 0, 0});
    t.Tick();
    EXPECT_EQ(tutorial.Step(), 1);
    GameObject* first = t.world.Find("Dice 1");
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(shake.Live());
    // Longer than the 2.1 s with which the launch turn test gets past the throw guard, so the
    // guard is not what holds back a second throw.
    t.world.Advance(3.0);
    t.device.Jolt({3, 0, 0});
    t.Tick();
    t.Tick();
    EXPECT_EQ(tutorial.Step(), 1);
    // Compared by pointer, since a lookup by name would also find a newly made Dice 1.
    EXPECT_EQ(t.world.Find("Dice 1"), first) << "no second throw from shaking";
    // The top view control moves the tutorial on at every press.
    t.Comp<Button>("TopViewButton").Click();
    t.Comp<Button>("TopViewButton").Click();
    EXPECT_EQ(tutorial.Step(), 3);
}

TEST(PressedThrowControl, PressingHidesTheDecorationsOnly) {
    World world;
    auto& root = world.CreateObject("Control");
    root.SetTag("TransparentButton");
    auto& icon = world.CreateObject("Icon", &root);
    icon.SetTag("TransparentButton");
    auto& ring = world.CreateObject("Ring", &root);
    auto& glow = world.CreateObject("Glow", &ring);
    auto& off = world.CreateObject("Off", &root);
    // Switched off before the first frame, so it is left out of the list, and the release must not
    // switch it on.
    off.SetActive(false);
    auto& holder = world.CreateObject("Holder");
    auto& press = holder.AddComponent<PressedThrowControl>();
    press.control = &root;
    world.Frame();
    // The tagged root and icon are left out, while untagged objects are taken at any depth, here
    // the glow inside the ring.
    EXPECT_EQ(press.Hidden(), (std::vector<GameObject*>{&ring, &glow}));
    press.PointerDown();
    EXPECT_FALSE(ring.ActiveSelf());
    EXPECT_FALSE(glow.ActiveSelf());
    EXPECT_TRUE(icon.ActiveInHierarchy());
    press.PointerUp();
    // Active in the hierarchy needs the ring above it on as well, so this one check covers both
    // being restored.
    EXPECT_TRUE(glow.ActiveInHierarchy());
    EXPECT_FALSE(off.ActiveSelf()) << "what was off at the start is not touched";
}

TEST(SymbolButtonGroup, OneButtonLooksPressedAtATime) {
    World world;
    auto& group = world.CreateObject("Symbols").AddComponent<SymbolButtons>();
    std::vector<GameObject*> overlays;
    for (int i = 0; i < 6; ++i)
        overlays.push_back(&world.CreateObject("Unpressed" + std::to_string(i + 1)));
    group.unpressedOverlays = overlays;
    // A button looks pressed while its unpressed overlay is off; the numbers returned count from
    // 1, like the button names.
    auto pressed = [&] {
        std::vector<int> out;
        for (int i = 0; i < 6; ++i)
            if (!overlays[static_cast<std::size_t>(i)]->ActiveSelf()) out.push_back(i + 1);
        return out;
    };
    group.Press("3");
    group.Press("5");
    EXPECT_EQ(pressed(), std::vector<int>{5});
    // Pressing the same button again keeps it pressed; it is no toggle.
    group.Press("5");
    EXPECT_EQ(pressed(), std::vector<int>{5});
    EXPECT_EQ(group.selectedIndex, 5);
    group.ReleaseAll();
    EXPECT_TRUE(pressed().empty());
    EXPECT_EQ(group.selectedIndex, -1);
    // Releasing resets the index to -1 but keeps the symbol, so the last choice can still be read
    // afterwards.
    EXPECT_EQ(group.selectedSymbol, 5);
    // Some of these are no whole number, some overflow an int, and 0, 7 and -1 lie outside the six
    // buttons. All must leave every overlay on.
    for (const char* bad : {"x", "", "2a", "0", "7", "-1", "99999999999"}) {
        group.Press(bad);
        EXPECT_TRUE(pressed().empty()) << bad;
    }
    struct Case {
        const char* text;
        int value;
    };
    // Parsing checks the form and the int range only: 12 and -3 pass through, and Press is what
    // refuses numbers without a button. Spaces around the number and a sign are accepted, while
    // 2147483648 is one past the largest int and gives -1.
    for (Case c : {Case{"12", 12}, Case{" 4 ", 4}, Case{"+6", 6}, Case{"-3", -3}, Case{"3.0", -1},
                   Case{"", -1}, Case{"2147483648", -1}, Case{"٣", -1}})
        EXPECT_EQ(SymbolButtons::ButtonNumber(c.text), c.value) << c.text;
}

TEST(SymbolButtonGroup, TheConfirmControlIsUsableOnlyWhileAButtonIsPressed) {
    World world;
    auto& group = world.CreateObject("Symbols").AddComponent<SymbolButtons>();
    group.unpressedOverlays = {&world.CreateObject("Unpressed1"), &world.CreateObject("Unpressed2")};
    auto& ready = world.CreateObject("Ready").AddComponent<Button>();
    group.confirmControl = &ready;
    world.Frame();
    EXPECT_FALSE(ready.interactable) << "nothing picked yet";
    // A refused press must not enable the control, as nothing is selected by it.
    group.Press("x");
    EXPECT_FALSE(ready.interactable);
    group.Press("2");
    EXPECT_TRUE(ready.interactable);
    group.ReleaseAll(); // the choice was sent
    EXPECT_FALSE(ready.interactable);
}

TEST(SymbolPictures, ChangeImageShowsOneAndTheirParent) {
    World world;
    auto& parent = world.CreateObject("Icons");
    parent.SetActive(false);
    auto& selector = world.CreateObject("Selector").AddComponent<SymbolPicture>();
    for (int i = 0; i < 6; ++i)
        selector.symbolImages.push_back(&world.CreateObject("Icon", &parent));
    // Show counts from 0, unlike the button names. The parent starts inactive, so it has to be
    // switched on for the picture to be seen.
    selector.Show(2);
    EXPECT_TRUE(parent.ActiveSelf());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(selector.symbolImages[static_cast<std::size_t>(i)]->ActiveSelf(), i == 2);
    // One past the last index hides every picture instead of reading beyond the list.
    selector.Show(6);
    for (GameObject* o : selector.symbolImages)
        EXPECT_FALSE(o->ActiveSelf());
}

TEST(TableFramingWalls, WallsGoToTheScreenEdgesOfTheStoredView) {
    ManualClock clock;
    HeadlessDevice device(600, 1000);
    WorldOptions o;
    o.clock = &clock;
    o.device = &device;
    World world(o);
    auto& cam = world.CreateObject("Cam");
    cam.GetTransform().SetPosition({0.5f, 9, 0.25f});
    // The camera looks straight down with the top of the screen towards +X and its right side
    // towards -Z, which is why the top and bottom walls are checked in x and the side walls in z.
    cam.GetTransform().SetRotation(Quat::AngleAxis(90, Vec3::Up()) * Quat::AngleAxis(90, Vec3::Right()));
    auto& c = cam.AddComponent<Camera>();
    c.orthographic = true;
    c.orthographicSize = 4;
    auto& bound = cam.AddComponent<TableFraming>();
    bound.topWall = &world.CreateObject("T");
    bound.bottomWall = &world.CreateObject("B");
    bound.leftWall = &world.CreateObject("L");
    bound.rightWall = &world.CreateObject("R");
    world.Frame();
    // The orthographic size is half the view's height, and 600 by 1000 gives a width ratio of 0.6,
    // so half the width is 2.4. The walls land at x 4.5 and -3.5, and at z -2.15 and 2.65.
    const float halfW = 4 * 0.6f;
    EXPECT_NEAR(bound.topWall->GetTransform().Position().x, 0.5f + 4, 1e-5f);
    EXPECT_NEAR(bound.bottomWall->GetTransform().Position().x, 0.5f - 4, 1e-5f);
    EXPECT_FLOAT_EQ(bound.bottomWall->GetTransform().Position().y, 1.53f);
    // Only the coordinate across the screen edge follows the camera; z 0 here and x -1 for the
    // left wall are fixed, not the camera's 0.25 and 0.5.
    EXPECT_EQ(bound.topWall->GetTransform().Position().z, 0);
    EXPECT_NEAR(bound.rightWall->GetTransform().Position().z, 0.25f - halfW, 1e-5f);
    EXPECT_NEAR(bound.leftWall->GetTransform().Position().z, 0.25f + halfW, 1e-5f);
    EXPECT_FLOAT_EQ(bound.leftWall->GetTransform().Position().x, -1);
    // The orthographic view serves to place the walls; afterwards the camera is in perspective.
    EXPECT_FALSE(c.orthographic);
    EXPECT_FLOAT_EQ(c.fieldOfView, 62);
    world.Frame();
    EXPECT_GE(world.Time().UnscaledSeconds(), 0.2) << "the 200 ms block is real time on the clock";
}
