/*
 * Feeds pointer, text and key events to a headless device and checks what the UI in a World makes
 * of them, along with where boxes end up on the screen. Events wait in the device until
 * world.Frame() handles them, so a test builds its controls, runs a frame, pushes events and runs
 * another before it looks at the result. The fixture's window is 540 by 960, where one canvas unit
 * is one pixel; the scaling test brings its own larger device and world.
 */
#include "platform/engine/Ui.h"
#include "platform/engine/World.h"

#include <gtest/gtest.h>

using namespace velkoda;

namespace {

struct UiFixture : ::testing::Test {
    ManualClock clock;
    HeadlessDevice device{540, 960};
    World world{WorldOptions{.clock = &clock, .device = &device}};

    // A 100 by 100 button centred on cx, cy, so one at (100, 100) takes presses from 50 to 150
    // both ways. The clicks pointer is kept by the listener and must stay valid as long as the
    // button can be pressed.
    GameObject& MakeButton(const std::string& name, float cx, float cy, int* clicks,
                           GameObject* parent = nullptr) {
        auto& o = world.CreateObject(name, parent);
        o.AddComponent<UiRect>().Place(0, 0, cx, cy, 100, 100);
        o.AddComponent<Button>().AddListener([clicks] { ++*clicks; });
        return o;
    }
    // Pushes both events before a single frame, so a whole tap is handled at once. Coordinates are
    // window pixels.
    void Press(float x, float y) {
        device.Push({PointerEvent::Type::Down, x, y, 0});
        device.Push({PointerEvent::Type::Up, x, y, 0});
        world.Frame();
    }
};

TEST_F(UiFixture, TapReachesTheTopmostButtonOnly) {
    int below = 0, above = 0;
    MakeButton("Below", 100, 100, &below);
    // Same place as Below but created later, which puts it on top.
    MakeButton("Above", 100, 100, &above);
    world.Frame();
    Press(100, 100);
    EXPECT_EQ(above, 1);
    EXPECT_EQ(below, 0);
}

TEST_F(UiFixture, OverlayBlocksAndInactiveOrDisabledButtonsDoNot) {
    int clicks = 0;
    auto& b = MakeButton("B", 100, 100, &clicks);
    auto& overlay = world.CreateObject("Overlay");
    // Fills the screen and has no button of its own, so a press it catches goes nowhere.
    overlay.AddComponent<UiRect>().Fill();
    overlay.AddComponent<Image>().raycastTarget = true;
    world.Frame();
    Press(100, 100);
    EXPECT_EQ(clicks, 0);
    overlay.SetActive(false);
    Press(100, 100);
    EXPECT_EQ(clicks, 1);
    // The click count stays at 1 from the press before, now with nothing covering the button.
    b.GetComponent<Button>()->interactable = false;
    Press(100, 100);
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiFixture, PressOnAChildImageBubblesToTheButton) {
    int clicks = 0;
    auto& b = MakeButton("B", 100, 100, &clicks);
    auto& icon = world.CreateObject("Icon", &b);
    // Inset by 10 on every side, the icon covers the middle of the button, so a press at (100,
    // 100) hits the icon first and has to be passed up to its parent.
    icon.AddComponent<UiRect>().Fill(10);
    icon.AddComponent<Image>().raycastTarget = true;
    world.Frame();
    Press(100, 100);
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiFixture, ReleaseOutsideIsNoClick) {
    int clicks = 0;
    MakeButton("B", 100, 100, &clicks);
    world.Frame();
    // The press starts on the button, and the release at (400, 400) is well outside its 50 to 150
    // range.
    device.Push({PointerEvent::Type::Down, 100, 100, 0});
    device.Push({PointerEvent::Type::Up, 400, 400, 0});
    world.Frame();
    EXPECT_EQ(clicks, 0);
}

TEST_F(UiFixture, InputFieldTakesTypedTextWhileFocused) {
    auto& o = world.CreateObject("Name");
    o.AddComponent<UiRect>().Place(0, 0, 270, 300, 400, 80);
    auto& label = world.CreateObject("Text", &o).AddComponent<Label>();
    auto& field = o.AddComponent<InputField>();
    field.textLabel = &label;
    // The limit counts characters, not bytes. Of the seven typed below the first five stay,
    // "Zövüa", although these take seven bytes in UTF-8.
    field.characterLimit = 5;
    world.Frame();
    // Typed before the field has the focus, so it must be dropped and not saved up for later.
    device.PushText("ignored");
    world.Frame();
    EXPECT_EQ(field.Text(), "");
    Press(270, 300);
    EXPECT_TRUE(device.textInput);
    device.PushText("Zövüabc");
    world.Frame();
    EXPECT_EQ(field.Text(), "Zövüa");
    EXPECT_EQ(label.text, "Zövüa");
    // Takes off the last character, the "a", and leaves the two-byte letters whole.
    device.PushKey(Key::Backspace);
    world.Frame();
    EXPECT_EQ(field.Text(), "Zövü");
    Press(10, 900); // elsewhere: focus leaves
    EXPECT_FALSE(device.textInput);
}

TEST_F(UiFixture, SliderFollowsThePointerAndReportsRelease) {
    auto& o = world.CreateObject("Slider");
    // 400 wide and centred on 270, so the track runs from x 70 to 470. A pointer at 170 gives (170
    // - 70) / 400 = 0.25, and one at 370 gives 0.75.
    o.AddComponent<UiRect>().Place(0, 0, 270, 500, 400, 40);
    auto& s = o.AddComponent<Slider>();
    int released = 0;
    s.onPointerUp.push_back([&] { ++released; });
    world.Frame();
    device.Push({PointerEvent::Type::Down, 170, 500, 0});
    world.Frame();
    EXPECT_NEAR(s.value, 0.25f, 1e-4);
    EXPECT_TRUE(s.IsHeld());
    // Move and release arrive in the same frame; the value must still follow the move, and the
    // release is reported once.
    device.Push({PointerEvent::Type::Move, 370, 500, 0});
    device.Push({PointerEvent::Type::Up, 370, 500, 0});
    world.Frame();
    EXPECT_NEAR(s.value, 0.75f, 1e-4);
    EXPECT_EQ(released, 1);
}

TEST_F(UiFixture, CanvasScalesWithTheWindow) {
    // Twice the fixture's window in both directions, which gives scale 2 and keeps the canvas 540
    // wide. The device is declared before the world that uses it.
    HeadlessDevice big{1080, 1920};
    World w{WorldOptions{.clock = &clock, .device = &big}};
    EXPECT_FLOAT_EQ(w.CanvasScale(), 2.0f);
    EXPECT_FLOAT_EQ(w.CanvasWidth(), 540.0f);
    int clicks = 0;
    auto& o = w.CreateObject("B");
    o.AddComponent<UiRect>().Place(0, 0, 100, 100, 100, 100);
    o.AddComponent<Button>().AddListener([&] { ++clicks; });
    w.Frame();
    // Window pixel 200 is canvas unit 100, the centre of the button. Taken without scaling, 200
    // would miss its 50 to 150 range.
    big.Push({PointerEvent::Type::Down, 200, 200, 0});
    big.Push({PointerEvent::Type::Up, 200, 200, 0});
    w.Frame();
    EXPECT_EQ(clicks, 1);
}

// A notch and a home bar: what is placed on the screen keeps inside the safe
// area, at every edge; a screen-filling backdrop reaches the edges, and what
// it holds is placed in the safe area again; a box placed in another box is
// where its parent puts it.
TEST_F(UiFixture, ThePlacedKeepInsideTheSafeAreaAndBackdropsReachTheEdges) {
    // The order is top, right, bottom, left, as the sums below show: 88 is added to y, 40 to x,
    // and 20 and 68 come off the far edges.
    device.safeArea = {88, 20, 68, 40}; // window pixels; the canvas is 1:1 here
    auto& topLeft = world.CreateObject("TopLeft");
    topLeft.AddComponent<UiRect>().Place(0, 0, 50, 50, 64, 64);
    auto& bottomRight = world.CreateObject("BottomRight");
    bottomRight.AddComponent<UiRect>().Place(1, 1, -50, -50, 64, 64);
    auto& middle = world.CreateObject("Middle");
    middle.AddComponent<UiRect>().Place(0.5f, 0.5f, 0, 0, 100, 100);
    auto& backdrop = world.CreateObject("Backdrop");
    backdrop.AddComponent<UiRect>().Fill();
    auto& held = world.CreateObject("Held", &backdrop);
    // Anchored to the bottom centre, 90 high with its centre 45 above the anchor, so its lower
    // edge sits right on the anchor line: 960 - 68 = 892, though the backdrop itself reaches 960.
    held.AddComponent<UiRect>().Place(0.5f, 1, 0, -45, 180, 90);
    auto& inner = world.CreateObject("Inner", &middle);
    // A 20 by 20 box centred 10 units in from Middle's corner shares that corner exactly. If the
    // insets were added again for a nested box, the two would differ.
    inner.AddComponent<UiRect>().Place(0, 0, 10, 10, 20, 20);

    const Rect tl = topLeft.GetComponent<UiRect>()->ScreenRect();
    EXPECT_FLOAT_EQ(tl.x, 40 + 50 - 32);
    EXPECT_FLOAT_EQ(tl.y, 88 + 50 - 32);
    const Rect br = bottomRight.GetComponent<UiRect>()->ScreenRect();
    EXPECT_FLOAT_EQ(br.x + br.w, 540 - 20 - 50 + 32);
    EXPECT_FLOAT_EQ(br.y + br.h, 960 - 68 - 50 + 32);
    const Rect mid = middle.GetComponent<UiRect>()->ScreenRect();
    // The centre of the safe area, not of the window: 40 + 480 / 2 = 280 across and 88 + 804 / 2 =
    // 490 down.
    EXPECT_FLOAT_EQ(mid.CenterX(), 40 + (540 - 60) / 2.0f);
    EXPECT_FLOAT_EQ(mid.CenterY(), 88 + (960 - 156) / 2.0f);
    const Rect back = backdrop.GetComponent<UiRect>()->ScreenRect();
    EXPECT_FLOAT_EQ(back.x, 0);
    EXPECT_FLOAT_EQ(back.y, 0);
    EXPECT_FLOAT_EQ(back.w, 540);
    EXPECT_FLOAT_EQ(back.h, 960);
    const Rect h = held.GetComponent<UiRect>()->ScreenRect();
    EXPECT_FLOAT_EQ(h.y + h.h, 960 - 68);
    const Rect in = inner.GetComponent<UiRect>()->ScreenRect();
    EXPECT_FLOAT_EQ(in.x, mid.x);
    EXPECT_FLOAT_EQ(in.y, mid.y);

    // Without insets nothing moves.
    device.safeArea = {};
    // No frame has run since the insets were cleared, so ScreenRect() must work from the device's
    // present values.
    EXPECT_FLOAT_EQ(topLeft.GetComponent<UiRect>()->ScreenRect().y, 50 - 32);
}

} // namespace
