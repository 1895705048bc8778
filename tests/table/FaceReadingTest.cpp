// Reading the upward face, and hiding the result images.
#include "platform/engine/Ui.h"
#include "platform/engine/World.h"
#include "scenes/TableSetup.h"
#include "table/ReturnGreatestValue.h"
#include "table/ShowResult.h"

#include <gtest/gtest.h>

using namespace velkoda;

// Each case only sets the die's pose and asks CheckGreater for the number, so the expected values
// also pin down which face sits on which side: 1 on +Y, 2 on +X, 3 on +Z, and their opposites.
TEST(FaceReading, TheHighestMarkerNamesTheUpwardFace) {
    World world;
    GameObject& die = scenes::BuildDie(world, "Dice 1");
    auto& faces = *die.GetComponent<ReturnGreatestValue>();
    struct Case {
        Quat rotation;
        int up;
    };
    // The right factor of a product acts first, so the last case tips the die 100 degrees and then
    // yaws it by 30. The yaw leaves heights alone: +X ends at sin 100 = 0.98 of its distance and
    // the old top at cos 100 = -0.17, so 2 wins although no face is level.
    const Case cases[] = {
        {Quat::Identity(), 1},
        {Quat::AngleAxis(180, Vec3::Right()), 6},
        {Quat::AngleAxis(90, Vec3::Forward()), 2}, // +X turned up
        {Quat::AngleAxis(-90, Vec3::Forward()), 5},
        {Quat::AngleAxis(-90, Vec3::Right()), 3}, // +Z turned up
        {Quat::AngleAxis(90, Vec3::Right()), 4},
        {Quat::AngleAxis(30, Vec3::Up()) * Quat::AngleAxis(100, Vec3::Forward()), 2}, // tilted, 2 highest
    };
    for (const Case& c : cases) {
        die.GetTransform().SetRotation(c.rotation);
        die.GetTransform().SetPosition({1, 0.4f, -1});
        EXPECT_EQ(faces.CheckGreater(), c.up);
    }
    // Opposite faces add up to seven, as on the symbol buttons.
    for (Transform* m : faces.DiceSprite) {
        const Vec3 p = m->LocalPosition();
        const int n = std::stoi(m->Object().Name());
        for (Transform* o : faces.DiceSprite) {
            if (o->LocalPosition() == -p) {
                EXPECT_EQ(std::stoi(o->Object().Name()), 7 - n);
            }
        }
    }
}

TEST(FaceReading, OnEqualHeightsTheEarlierMarkerWinsAndBadNamesGiveMinusOne) {
    World world;
    auto& die = world.CreateObject("Dice 1");
    auto& faces = die.AddComponent<ReturnGreatestValue>();
    // Markers are children of a die that is never turned here, so their local heights rank them
    // just as their world heights do.
    auto marker = [&](const char* name, Vec3 at) {
        auto& m = world.CreateObject(name, &die);
        m.GetTransform().SetLocalPosition(at);
        return &m.GetTransform();
    };
    Transform* three = marker("3", {0.4f, 0.3f, 0});
    Transform* five = marker("5", {-0.4f, 0.3f, 0});
    Transform* low = marker("1", {0, -0.4f, 0});
    faces.DiceSprite = {low, three, five};
    EXPECT_EQ(faces.CheckGreater(), 3);
    faces.DiceSprite = {low, five, three};
    EXPECT_EQ(faces.CheckGreater(), 5);
    // The badly named marker is the highest, at 1 against 0.3. The answer is -1 and not 3, so an
    // unreadable winner is not passed over for the next best marker.
    faces.DiceSprite = {marker("top", {0, 1, 0}), three};
    EXPECT_EQ(faces.CheckGreater(), -1);
    faces.DiceSprite.clear();
    EXPECT_EQ(faces.CheckGreater(), -1);
}

TEST(FaceReading, CopiesOfADieReadTheirOwnMarkers) {
    World world;
    GameObject& die = scenes::BuildDie(world, "Dice");
    // The copy is upside down while the source stays upright. If its marker list still pointed at
    // the source's children, it would answer 1 instead of 6.
    GameObject& copy = world.Instantiate(die, {0, 0.4f, 0}, Quat::AngleAxis(180, Vec3::Right()));
    EXPECT_EQ(die.GetComponent<ReturnGreatestValue>()->CheckGreater(), 1);
    EXPECT_EQ(copy.GetComponent<ReturnGreatestValue>()->CheckGreater(), 6);
}

TEST(ShowResult, HidingTheImagesHidesTheirSlotsAndIsHarmlessTwice) {
    World world;
    auto& owner = world.CreateObject("GameManager");
    auto& result = owner.AddComponent<ShowResult>();
    std::vector<GameObject*> slots;
    for (int i = 0; i < 6; ++i) {
        auto& slot = world.CreateObject("Slot", nullptr);
        auto& image = world.CreateObject("Image", &slot);
        result.ImageShownOnDice[static_cast<std::size_t>(i)] = &image.AddComponent<Image>();
        slots.push_back(&slot);
    }
    // The test fills only ImageShownOnDice. DiceObj has its six slots once a frame has run, so
    // that frame must come before the first hide.
    world.Frame();
    EXPECT_EQ(result.DiceObj.size(), 6u);
    result.ShowOnDice = true;
    result.HideImageSprites();
    for (GameObject* s : slots)
        EXPECT_FALSE(s->ActiveSelf());
    EXPECT_TRUE(result.ImageShownOnDice[0]->Object().ActiveSelf()) << "the image itself stays on";
    EXPECT_FALSE(result.ShowOnDice);
    // The flag is raised again so that the second call has something to reset while the slots are
    // already off.
    result.ShowOnDice = true;
    result.HideImageSprites();
    EXPECT_FALSE(result.ShowOnDice);
    for (GameObject* s : slots)
        EXPECT_FALSE(s->ActiveSelf());
}
