// Shake detection, the press decoration, the symbol button group, the wall
// placement and the symbol image.
#include "TableFixture.h"

#include "platform/engine/Scene3D.h"
#include "platform/engine/Ui.h"
#include "table/ButtonHandler.h"
#include "table/ButtonTransparencyOption.h"
#include "table/CameraBound.h"
#include "table/CustomButton.h"
#include "table/QuiltoIconSelector.h"
#include "table/shakeDetection.h"
#include "tutorial/TutorialHandler.h"

using namespace velkoda;
using velkoda::testing::TableWorld;

// With the exact jolt at about 2.034, the two cases deviate by 1.998 and 2.002. Squared, that is
// 3.992 and 4.008, one on each side of the threshold of 4, so comparing an unsquared deviation
// with 4 would fail the second case.
TEST(ShakeDetection, TheThresholdIsASquaredDeviationOfTwoG) {
    // A jolt j on top of a still phone deviates from the low-passed value by
    // j * (1 - 1/60) in its frame.
    const float exact = 2.0f / (1.0f - 1.0f / 60.0f);
    for (auto [jolt, throws] : {std::pair{exact * 0.999f, false}, std::pair{exact * 1.001f, true}}) {
        TableWorld t;
        t.Load("Lawkal");
        EXPECT_FLOAT_EQ(t.Comp<shakeDetection>("GameManager").Threshold(), 4.0f);
        // The formula above holds for a phone at rest, so a quiet second passes before the jolt
        // and the low-passed value starts from the still reading.
        t.world.Advance(1.0);
        t.device.Jolt({0, jolt, 0});
        t.Tick();
        EXPECT_EQ(t.world.Find("Dice 1") != nullptr, throws) << jolt;
        EXPECT_EQ(t.Comp<shakeDetection>("GameManager").IsitVibrated, throws);
    }
}

TEST(ShakeDetection, InTheTutorialOnlyTheFirstShakeCounts) {
    TableWorld t;
    t.Load("Tutorial");
    auto& tutorial = t.Comp<TutorialHandler>("TutorialHandler");
    auto& shake = t.Comp<shakeDetection>("TutorialHandler");
    t.device.Jolt({3, 0, 0});
    t.Tick();
    EXPECT_EQ(tutorial.Step(), 1);
    // The pointer is kept because a later throw could make a new die with the same name; only the
    // object's identity shows that nothing was thrown again.
    GameObject* first = t.world.Find("Dice 1");
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(shake.Live());
    // Three seconds is more than the 2.1 s after which the launch turn test throws again, so the
    // throw guard is not what holds this second shake back.
    t.world.Advance(3.0);
    t.device.Jolt({3, 0, 0});
    t.Tick();
    t.Tick();
    EXPECT_EQ(tutorial.Step(), 1);
    EXPECT_EQ(t.world.Find("Dice 1"), first) << "no second throw from shaking";
    // The top view control moves the tutorial on at every press.
    t.Comp<Button>("TopViewButton").Click();
    t.Comp<Button>("TopViewButton").Click();
    EXPECT_EQ(tutorial.Step(), 3);
}

// The hidden list reaches below the direct children, since Glow hangs under Ring. It leaves out
// whatever carries the TransparentButton tag and whatever is inactive when it is built.
TEST(ButtonTransparency, PressingHidesTheDecorationsOnly) {
    World world;
    auto& root = world.CreateObject("Control");
    root.SetTag("TransparentButton");
    auto& icon = world.CreateObject("Icon", &root);
    icon.SetTag("TransparentButton");
    auto& ring = world.CreateObject("Ring", &root);
    auto& glow = world.CreateObject("Glow", &ring);
    auto& off = world.CreateObject("Off", &root);
    off.SetActive(false);
    auto& holder = world.CreateObject("Holder");
    auto& press = holder.AddComponent<ButtonTransparencyOption>();
    press.ParentObject = &root;
    // The list is ready after the first frame, so ParentObject, the tags and the active flags all
    // have to be set before it.
    world.Frame();
    EXPECT_EQ(press.Hidden(), (std::vector<GameObject*>{&ring, &glow}));
    press.PointerDown();
    EXPECT_FALSE(ring.ActiveSelf());
    EXPECT_FALSE(glow.ActiveSelf());
    EXPECT_TRUE(icon.ActiveInHierarchy());
    // Releasing turns on only what is in the list. Switching on every child instead would also
    // bring up Off, which was never shown.
    press.PointerUP();
    EXPECT_TRUE(glow.ActiveInHierarchy());
    EXPECT_FALSE(off.ActiveSelf()) << "what was off at the start is not touched";
}

// Each overlay is the unpressed look of one button, so a button looks pressed while its overlay is
// inactive. Pressing another button has to bring the previous overlay back.
TEST(CustomButtonGroup, OneButtonLooksPressedAtATime) {
    World world;
    auto& group = world.CreateObject("Symbols").AddComponent<CustomButton>();
    std::vector<GameObject*> overlays;
    for (int i = 0; i < 6; ++i)
        overlays.push_back(&world.CreateObject("Unpressed" + std::to_string(i + 1)));
    group.ButtonUnpressedImages = overlays;
    // Collects the pressed buttons by their number, which is the index plus one: "3" hides
    // overlays[2].
    auto pressed = [&] {
        std::vector<int> out;
        for (int i = 0; i < 6; ++i)
            if (!overlays[static_cast<std::size_t>(i)]->ActiveSelf()) out.push_back(i + 1);
        return out;
    };
    group.CustomButtonFunction("3");
    group.CustomButtonFunction("5");
    EXPECT_EQ(pressed(), std::vector<int>{5});
    // A second press on the same button keeps it pressed; the group does not toggle.
    group.CustomButtonFunction("5");
    EXPECT_EQ(pressed(), std::vector<int>{5});
    EXPECT_EQ(group.previousSelected, 5);
    group.ButtonUnpressed();
    EXPECT_TRUE(pressed().empty());
    EXPECT_EQ(group.previousSelected, -1);
    // Releasing clears previousSelected but keeps CurrentButtonNumber, so the last choice can
    // still be read after the buttons look unpressed again.
    EXPECT_EQ(group.CurrentButtonNumber, 5);
    // Nothing is pressed when these texts arrive, and nothing may be afterwards. They cover
    // unreadable text, numbers just outside 1 to 6, and one too large for an int; "2a" must be
    // refused whole and not read as 2.
    for (const char* bad : {"x", "", "2a", "0", "7", "-1", "99999999999"}) {
        group.CustomButtonFunction(bad);
        EXPECT_TRUE(pressed().empty()) << bad;
    }
    struct Case {
        const char* text;
        int value;
    };
    // The parser accepts more than digits: surrounding spaces and a sign pass, so the range has to
    // be checked separately. -1 stands for failure, as with 2147483648, one more than a 32-bit int
    // holds, and with a digit outside ASCII.
    for (Case c : {Case{"12", 12}, Case{" 4 ", 4}, Case{"+6", 6}, Case{"-3", -3}, Case{"3.0", -1},
                   Case{"", -1}, Case{"2147483648", -1}, Case{"٣", -1}})
        EXPECT_EQ(CustomButton::isDigitsOnly(c.text), c.value) << c.text;
}

TEST(CustomButtonGroup, TheConfirmControlIsUsableOnlyWhileAButtonIsPressed) {
    World world;
    auto& group = world.CreateObject("Symbols").AddComponent<CustomButton>();
    group.ButtonUnpressedImages = {&world.CreateObject("Unpressed1"), &world.CreateObject("Unpressed2")};
    auto& ready = world.CreateObject("Ready").AddComponent<Button>();
    // The control is assigned before the first frame, and by the end of that frame it is already
    // disabled without a press. An unreadable press such as "x" must not enable it.
    group.confirmButton = &ready;
    world.Frame();
    EXPECT_FALSE(ready.interactable) << "nothing picked yet";
    group.CustomButtonFunction("x");
    EXPECT_FALSE(ready.interactable);
    group.CustomButtonFunction("2");
    EXPECT_TRUE(ready.interactable);
    group.ButtonUnpressed(); // the choice was sent
    EXPECT_FALSE(ready.interactable);
}

TEST(QuiltoIcons, ChangeImageShowsOneAndTheirParent) {
    World world;
    auto& parent = world.CreateObject("Icons");
    // The parent starts inactive because an icon switched on beneath an inactive parent would
    // still not be seen; ChangeImage has to activate both.
    parent.SetActive(false);
    auto& selector = world.CreateObject("Selector").AddComponent<QuiltoIconSelector>();
    for (int i = 0; i < 6; ++i)
        selector.QuiltoImages.push_back(&world.CreateObject("Icon", &parent));
    // ChangeImage counts from zero, unlike the button texts, which count from one: 2 means the
    // third image.
    selector.ChangeImage(2);
    EXPECT_TRUE(parent.ActiveSelf());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(selector.QuiltoImages[static_cast<std::size_t>(i)]->ActiveSelf(), i == 2);
    // 6 is one past the last of the six images. It selects none and hides the one shown before,
    // and it must not be used as an index.
    selector.ChangeImage(6);
    for (GameObject* o : selector.QuiltoImages)
        EXPECT_FALSE(o->ActiveSelf());
}

TEST(CameraBoundWalls, WallsGoToTheScreenEdgesOfTheStoredView) {
    ManualClock clock;
    HeadlessDevice device(600, 1000);
    WorldOptions o;
    o.clock = &clock;
    o.device = &device;
    World world(o);
    auto& cam = world.CreateObject("Cam");
    cam.GetTransform().SetPosition({0.5f, 9, 0.25f});
    // The right factor first points the camera straight down, then the left one turns it a quarter
    // about the vertical. Screen up becomes +X and screen right becomes -Z, which is why Top and
    // Bottom are checked on x, and Left and Right on z.
    cam.GetTransform().SetRotation(Quat::AngleAxis(90, Vec3::Up()) * Quat::AngleAxis(90, Vec3::Right()));
    auto& c = cam.AddComponent<Camera>();
    c.orthographic = true;
    c.orthographicSize = 4;
    auto& bound = cam.AddComponent<CameraBound>();
    bound.Top = &world.CreateObject("T");
    bound.Bottom = &world.CreateObject("B");
    bound.Left = &world.CreateObject("L");
    bound.Right = &world.CreateObject("R");
    world.Frame();
    // The 600 by 1000 screen has an aspect of 0.6, so the half height of 4 gives a half width of
    // 2.4. Around the camera's z of 0.25, Right lands at -2.15 and Left at 2.65.
    const float halfW = 4 * 0.6f;
    EXPECT_NEAR(bound.Top->GetTransform().Position().x, 0.5f + 4, 1e-5f);
    EXPECT_NEAR(bound.Bottom->GetTransform().Position().x, 0.5f - 4, 1e-5f);
    // The coordinates that do not follow a screen edge are fixed values and ignore the camera's
    // own position of 0.5, 9, 0.25.
    EXPECT_FLOAT_EQ(bound.Bottom->GetTransform().Position().y, 1.53f);
    EXPECT_EQ(bound.Top->GetTransform().Position().z, 0);
    EXPECT_NEAR(bound.Right->GetTransform().Position().z, 0.25f - halfW, 1e-5f);
    EXPECT_NEAR(bound.Left->GetTransform().Position().z, 0.25f + halfW, 1e-5f);
    EXPECT_FLOAT_EQ(bound.Left->GetTransform().Position().x, -1);
    // The walls are measured from the orthographic size, yet the camera ends up in perspective.
    // The placement therefore has to use the orthographic view and not the one left after the
    // frame.
    EXPECT_FALSE(c.orthographic);
    EXPECT_FLOAT_EQ(c.fieldOfView, 62);
    world.Frame();
    EXPECT_GE(world.Time().UnscaledSeconds(), 0.2) << "the 200 ms block is real time on the clock";
}
