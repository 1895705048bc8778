// Keyboard play and the screen reader's side of the UI: Tab order and the
// focus ring, Enter and Space, the arrows on a slider, the list of controls
// the device is given and pressing through it, and what is announced.
#include "platform/engine/Animator.h"
#include "platform/engine/Ui.h"
#include "platform/engine/World.h"

#include <gtest/gtest.h>

using namespace velkoda;

namespace {

// World is given the addresses of clock and device, so it is declared after them and destroyed
// before them. Tests call world.Frame() or Advance() themselves; time stands still otherwise.
struct Screen : ::testing::Test {
    ManualClock clock;
    HeadlessDevice device{540, 960};
    World world{WorldOptions{.clock = &clock, .device = &device}};

    // Anchors at the top left corner with cx, cy as the centre of the box, in canvas units.
    // Control("Card", 100, 900, 200, 100) spans x 0 to 200 and y 850 to 950. The 540 by 960 device
    // gives scale 1, so pointer pixels and canvas units match.
    GameObject& Control(const std::string& name, float cx, float cy, float w = 120, float h = 80) {
        auto& o = world.CreateObject(name);
        o.AddComponent<UiRect>().Place(0, 0, cx, cy, w, h);
        return o;
    }
    // The listener copies the name but keeps the caller's log pointer. The tests pass a local
    // vector, which dies before the fixture's world, so nothing may press a button after the test
    // body returns.
    Button& ButtonAt(const std::string& name, float cx, float cy, std::vector<std::string>* log) {
        auto& b = Control(name, cx, cy).AddComponent<Button>();
        b.AddListener([log, name] { log->push_back(name); });
        return b;
    }
    // Runs one full frame per key, so the result can be checked on the next line. The parameter
    // type is qualified because this method hides the enum's plain name inside the fixture;
    // Key::Tab still works in the tests, as a lookup before :: skips functions.
    void Key(velkoda::Key k) {
        device.PushKey(k);
        world.Frame();
    }
    // Gives "-" when nothing has the focus, so a failed comparison prints a name instead of
    // reading through a null pointer.
    std::string Focus() const { return world.KeyboardFocus() ? world.KeyboardFocus()->Name() : "-"; }
    std::vector<std::string> Order() {
        std::vector<std::string> names;
        for (GameObject* o : world.FocusOrder())
            names.push_back(o->Name());
        return names;
    }
};

// Reading order: rows from the top (centres within a few units are one
// row), left to right; covered, inactive and unlisted controls are no stops.
TEST_F(Screen, TabWalksTheControlsInReadingOrderAndWraps) {
    std::vector<std::string> log;
    ButtonAt("Bottom", 270, 800, &log);
    // Created before RowLeft and 10 units higher. A plain sort by creation or by y would put it
    // first; treating 300 and 310 as one row puts RowLeft, at x 100, ahead.
    ButtonAt("RowRight", 400, 300, &log);
    ButtonAt("RowLeft", 100, 310, &log);
    ButtonAt("Top", 270, 100, &log);
    ButtonAt("Hidden", 270, 500, &log).Object().SetActive(false);
    // Still an active button on the screen; the listed flag alone takes it out of the Tab order.
    ButtonAt("CatchAll", 270, 650, &log).Object().AddComponent<ControlDescription>().listed = false;
    ButtonAt("Covered", 100, 900, &log);
    // Made after Covered, so it lies on top. Covered spans x 40 to 160 and y 860 to 940, wholly
    // inside the card. The card has no button or other control on it, so it adds no stop of its
    // own.
    auto& card = Control("Card", 100, 900, 200, 100);
    card.AddComponent<Image>().raycastTarget = true;
    world.Frame();
    EXPECT_EQ(Order(), (std::vector<std::string>{"Top", "RowLeft", "RowRight", "Bottom"}));

    EXPECT_FALSE(world.FocusRingShown());
    // Four stops and five Tabs: the fifth goes from Bottom round to Top. The BackTab after the
    // loop wraps the other way, from Top to Bottom.
    for (const char* expected : {"Top", "RowLeft", "RowRight", "Bottom", "Top"}) {
        Key(Key::Tab);
        EXPECT_EQ(Focus(), expected);
    }
    Key(Key::BackTab);
    EXPECT_EQ(Focus(), "Bottom");
    EXPECT_TRUE(world.FocusRingShown());
    EXPECT_TRUE(log.empty()) << "moving the focus presses nothing";
}

TEST_F(Screen, EnterAndSpacePressTheFocusedControlAndAPointerHidesTheRing) {
    std::vector<std::string> log;
    ButtonAt("First", 100, 100, &log);
    auto& off = ButtonAt("Second", 400, 100, &log);
    auto& toggleObject = Control("Switch", 270, 400);
    auto& toggle = toggleObject.AddComponent<Toggle>();
    world.Frame();
    Key(Key::Enter); // nothing has the focus yet
    EXPECT_TRUE(log.empty());
    Key(Key::Tab);
    Key(Key::Enter);
    Key(Key::Space);
    EXPECT_EQ(log, (std::vector<std::string>{"First", "First"}));
    // Switched off after both earlier presses went to First, so the log must stay at two entries
    // when Enter reaches this button.
    off.interactable = false;
    Key(Key::Tab); // a control that cannot be used is still a stop, but pressing it does nothing
    Key(Key::Enter);
    EXPECT_EQ(log.size(), 2u);
    Key(Key::Tab);
    EXPECT_EQ(Focus(), "Switch");
    Key(Key::Space);
    EXPECT_FALSE(toggle.isOn);

    // A tap on the centre of First, pressed and released within one frame. The focus was on
    // Switch, the last stop, from where Tab would wrap to First; getting Second below shows that
    // the tap moved the starting point as well as hiding the ring.
    device.Push({PointerEvent::Type::Down, 100, 100, 0});
    device.Push({PointerEvent::Type::Up, 100, 100, 0});
    world.Frame();
    EXPECT_FALSE(world.FocusRingShown());
    Key(Key::Tab); // on from what the finger pressed
    EXPECT_EQ(Focus(), "Second");
}

TEST_F(Screen, ASceneMayKeepSpaceAndAFieldTakesItsOwnKeys) {
    std::vector<std::string> log;
    ButtonAt("Go", 100, 100, &log);
    auto& fieldObject = Control("Name", 270, 400);
    auto& field = fieldObject.AddComponent<InputField>();
    int submits = 0;
    field.onSubmit.push_back([&] { ++submits; });
    // Must come before the key is pushed. It takes Space away from pressing the focused control,
    // while the scene can still read it through GetInput().
    world.KeepKeyForScene(Key::Space);
    world.Frame();
    Key(Key::Tab);
    Key(Key::Space);
    EXPECT_TRUE(log.empty()) << "the scene uses Space itself";
    // Read after the frame has run: the key state of that frame holds until the next one.
    EXPECT_TRUE(world.GetInput().GetKeyDown(Key::Space));
    Key(Key::Tab); // a field in focus takes the typing and the keyboard comes up
    EXPECT_TRUE(field.IsFocused());
    EXPECT_TRUE(device.textInput);
    world.TypeText("Zovu");
    // With the field in focus Enter submits the text, so the counter goes to 1 and the button's
    // log plays no part.
    Key(Key::Enter);
    EXPECT_EQ(field.Text(), "Zovu");
    EXPECT_EQ(submits, 1);
    Key(Key::Tab); // and leaving it gives the keyboard back
    EXPECT_FALSE(field.IsFocused());
    EXPECT_FALSE(device.textInput);
}

// One arrow press moves the value by 0.05: two to the right give 0.1, one back to the left gives
// 0.05. The comparison allows a small error because these steps are not exact in a float.
TEST_F(Screen, TheArrowsMoveAFocusedSlider) {
    auto& slider = Control("Seek", 270, 300, 400, 80).AddComponent<Slider>();
    world.Frame();
    Key(Key::Tab);
    Key(Key::Right);
    Key(Key::Right);
    EXPECT_NEAR(slider.value, 0.1f, 1e-5);
    Key(Key::Left);
    EXPECT_NEAR(slider.value, 0.05f, 1e-5);
}

TEST_F(Screen, TheDeviceIsToldTheControlsAndAPressThroughTheListPresses) {
    std::vector<std::string> log;
    // The description's label is what the device is told, in place of the object's name "Play".
    ButtonAt("Play", 270, 100, &log).Object().AddComponent<ControlDescription>().label = "Start the game";
    auto& labelled = ButtonAt("Join", 270, 300, &log);
    // Join has no description, so its spoken label comes from the Label on its child object.
    auto& text = world.CreateObject("Join Label", &labelled.Object());
    text.AddComponent<UiRect>().Fill();
    text.AddComponent<Label>().text = "Join the room";
    auto& sound = Control("Sound", 270, 500).AddComponent<Toggle>();
    sound.isOn = true;
    world.Frame();
    // Stops the test here if the count is wrong, since the lines below index the list. Its order
    // follows the screen from top to bottom.
    ASSERT_EQ(device.controls.size(), 3u);
    EXPECT_EQ(device.controls[0].label, "Start the game");
    EXPECT_EQ(device.controls[1].label, "Join the room");
    EXPECT_EQ(device.controls[2].role, AccessibleControl::Role::Toggle);
    EXPECT_TRUE(device.controls[2].on);
    // Window pixels: a 120-unit-wide control at scale 1.
    EXPECT_FLOAT_EQ(device.controls[1].w, 120);

    // The press names the control by its id, not by a point on the screen, and takes effect in the
    // next frame.
    device.PushPress(device.controls[1].id);
    world.Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"Join"}));
    labelled.Object().SetActive(false);
    world.Frame();
    EXPECT_EQ(device.controls.size(), 2u) << "the list follows the screen";
}

TEST_F(Screen, WhatShowsIsAnnouncedOnceAndAStatusLineAgainWhenItChanges) {
    auto& notice = Control("Notice", 270, 300);
    // The text sits on a child while AnnouncedText sits on the parent, so the component has to
    // find the label below itself. Status covers the other case, with both on one object.
    auto& line = world.CreateObject("Line", &notice);
    line.AddComponent<UiRect>().Fill();
    Label& text = line.AddComponent<Label>();
    text.text = "No room has this code";
    notice.AddComponent<AnnouncedText>();
    auto& status = Control("Status", 270, 500);
    Label& statusText = status.AddComponent<Label>();
    statusText.text = "Waiting for Zovu to pick a symbol";
    status.AddComponent<AnnouncedText>().repeatOnChange = true;
    world.Frame();
    // The second frame changes nothing on the screen and so must add nothing to the announcements.
    world.Frame();
    EXPECT_EQ(device.announcements,
              (std::vector<std::string>{"No room has this code", "Waiting for Zovu to pick a symbol"}));
    text.text = "changed while shown: not a status line";
    statusText.text = "Zovu throws";
    world.Frame();
    EXPECT_EQ(device.announcements.back(), "Zovu throws");
    // Both texts changed but only Status repeats on change: two first announcements and one repeat
    // make three.
    EXPECT_EQ(device.announcements.size(), 3u);
    notice.SetActive(false);
    world.Frame();
    notice.SetActive(true); // shown again: said again
    world.Frame();
    EXPECT_EQ(device.announcements.back(), "changed while shown: not a status line");
}

// Less motion: a fade lands on the same values, only sooner; what is shown
// when stays as it was.
TEST_F(Screen, ReducedMotionShortensFadesAndZooms) {
    // Runs the same fade with and without reduced motion. The setting is put on the device before
    // the animated object is made.
    for (bool reduced : {false, true}) {
        device.reducedMotion = reduced;
        auto& o = Control(reduced ? "Reduced" : "Full", 270, 300);
        auto c = std::make_shared<AnimatorController>();
        c->entry = "Fade";
        // The empty path in both tracks means the animated object itself. A key starts with its
        // time and ends with its number, so alpha goes from 0 at 0 s to 1 at 1 s while Active
        // stays at 1 throughout.
        c->states["Fade"] =
            AnimationClip{"Fade",
                          1.0f,
                          false,
                          {{"", AnimationTrack::Property::UiAlpha, {{0, {}, {}, 0}, {1, {}, {}, 1}}},
                           {"", AnimationTrack::Property::Active, {{0, {}, {}, 1}, {1, {}, {}, 1}}}},
                          {}};
        o.AddComponent<Animator>().controller = c;
        world.Frame();
        // After 0.1 s the full fade is about a tenth of the way, with 0.03 of slack for frame
        // steps, while the reduced one has already landed on 1. A second later both must be at 1.
        world.Advance(0.1);
        const float alpha = o.GetComponent<UiRect>()->alpha;
        if (reduced)
            EXPECT_FLOAT_EQ(alpha, 1);
        else
            EXPECT_NEAR(alpha, 0.1f, 0.03f);
        world.Advance(1);
        EXPECT_FLOAT_EQ(o.GetComponent<UiRect>()->alpha, 1);
    }
}

} // namespace
