// Reading the upward face, and hiding the result images.
#include "platform/engine/Ui.h"
#include "platform/engine/World.h"
#include "scenes/TableSetup.h"
#include "table/FaceReader.h"
#include "table/ResultPanel.h"

#include <gtest/gtest.h>

using namespace velkoda;

// Checks which number a die reports for the face turned up, and how a result panel puts its images
// away. Dice come either complete from scenes::BuildDie or as a bare object with markers hung
// under it by hand. Either way the reading is the name of the marker that stands highest in the
// world, turned into a number, so the tests steer it through rotation, marker positions and list
// order.
TEST(FaceReading, TheHighestMarkerNamesTheUpwardFace) {
    World world;
    GameObject& die = scenes::BuildDie(world, "Dice 1");
    auto& faces = *die.GetComponent<FaceReader>();
    struct Case {
        Quat rotation;
        int up;
    };
    // A quarter turn about Z carries +X to +Y, so the marker on +X reads 2 and its opposite 5. In
    // the last row, 100 degrees leaves +X at sin 100 = 0.98 of its distance upward, and the later
    // turn about Y changes no heights.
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
        // Moving the die off the origin shows that only the markers' heights relative to each
        // other count.
        die.GetTransform().SetPosition({1, 0.4f, -1});
        EXPECT_EQ(faces.UpFace(), c.up);
    }
    // Opposite faces add up to seven, as on the symbol buttons.
    for (Transform* m : faces.faceMarkers) {
        const Vec3 p = m->LocalPosition();
        const int n = std::stoi(m->Object().Name());
        for (Transform* o : faces.faceMarkers) {
            // Local positions ignore the rotation left by the last case, and a marker's opposite
            // sits at exactly the negated position.
            if (o->LocalPosition() == -p) {
                EXPECT_EQ(std::stoi(o->Object().Name()), 7 - n);
            }
        }
    }
}

TEST(FaceReading, OnEqualHeightsTheEarlierMarkerWinsAndBadNamesGiveMinusOne) {
    World world;
    auto& die = world.CreateObject("Dice 1");
    auto& faces = die.AddComponent<FaceReader>();
    auto marker = [&](const char* name, Vec3 at) {
        auto& m = world.CreateObject(name, &die);
        m.GetTransform().SetLocalPosition(at);
        return &m.GetTransform();
    };
    // Both stand at 0.3 and differ only in the sign of x, so list order alone decides between
    // them.
    Transform* three = marker("3", {0.4f, 0.3f, 0});
    Transform* five = marker("5", {-0.4f, 0.3f, 0});
    Transform* low = marker("1", {0, -0.4f, 0});
    faces.faceMarkers = {low, three, five};
    EXPECT_EQ(faces.UpFace(), 3);
    faces.faceMarkers = {low, five, three};
    EXPECT_EQ(faces.UpFace(), 5);
    // The highest marker decides even when its name is no number: the result is -1, not the next
    // best 3.
    faces.faceMarkers = {marker("top", {0, 1, 0}), three};
    EXPECT_EQ(faces.UpFace(), -1);
    faces.faceMarkers.clear();
    EXPECT_EQ(faces.UpFace(), -1);
}

TEST(FaceReading, CopiesOfADieReadTheirOwnMarkers) {
    World world;
    GameObject& die = scenes::BuildDie(world, "Dice");
    GameObject& copy = world.Instantiate(die, {0, 0.4f, 0}, Quat::AngleAxis(180, Vec3::Right()));
    EXPECT_EQ(die.GetComponent<FaceReader>()->UpFace(), 1);
    // A copy still holding the original's markers would read 1 here.
    EXPECT_EQ(copy.GetComponent<FaceReader>()->UpFace(), 6);
}

TEST(ResultPanel, HidingTheImagesHidesTheirSlotsAndIsHarmlessTwice) {
    World world;
    auto& owner = world.CreateObject("GameManager");
    auto& result = owner.AddComponent<ResultPanel>();
    std::vector<GameObject*> slots;
    for (int i = 0; i < 6; ++i) {
        auto& slot = world.CreateObject("Slot", nullptr);
        auto& image = world.CreateObject("Image", &slot);
        result.resultImages[static_cast<std::size_t>(i)] = &image.AddComponent<Image>();
        slots.push_back(&slot);
    }
    world.Frame();
    EXPECT_EQ(result.dice.size(), 6u);
    result.showOnDice = true;
    result.HideResults();
    for (GameObject* s : slots)
        EXPECT_FALSE(s->ActiveSelf());
    EXPECT_TRUE(result.resultImages[0]->Object().ActiveSelf()) << "the image itself stays on";
    EXPECT_FALSE(result.showOnDice);
    // The slots are already off, so this shows that the flag is cleared on a repeated call too.
    result.showOnDice = true;
    result.HideResults();
    EXPECT_FALSE(result.showOnDice);
    for (GameObject* s : slots)
        EXPECT_FALSE(s->ActiveSelf());
}
