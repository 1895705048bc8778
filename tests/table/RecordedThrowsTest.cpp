/*
 * Holds the committed dice recordings to account from file to playback. The bytes must match the
 * built-in checksum, the final poses must lie flat inside the table, and a fresh bake must equal
 * what was stored. Damaged bytes must be turned away, and an animator must bring real dice objects
 * to the recorded end pose. Each test reads the file anew, so they share no loaded state and can
 * run in any order.
 */
#include "Recordings.h"

#include "platform/engine/Files.h"
#include "platform/engine/World.h"
#include "table/RecordedThrows.h"
#include "table/RecordingsChecksum.h"
#include "table/TableLayout.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace velkoda;

namespace {

const std::string kFile = std::string(VELKODA_SOURCE_DIR) + "/data/recordings.bin";

// A failed load is reported here with the loader's message but does not end the test, so callers
// must assert the result before they use it.
std::shared_ptr<const RecordedThrows> Committed() {
    std::string error;
    auto t = RecordedThrows::LoadVerified(kFile, kRecordingsSha256, error);
    EXPECT_TRUE(t) << error;
    return t;
}

TEST(RecordedThrows, TheCommittedFileMatchesTheBuiltInChecksumAndEndsFlat) {
    auto t = Committed();
    ASSERT_TRUE(t);
    ASSERT_EQ(t->throws.size(), 100u);
    for (std::size_t k = 0; k < t->throws.size(); ++k) {
        const auto& last = t->throws[k].poses.back();
        EXPECT_LE(t->Duration(k), 5.5f) << k; // settled before the 6 s presentation ends
        for (std::size_t i = 0; i < 6; ++i) {
            EXPECT_LT(last[i].position.y, 0.45f) << "throw " << k << " die " << i;
            // The stored face is worked out again from the final rotation, so the two cannot drift
            // apart.
            EXPECT_EQ(t->throws[k].faceUp[i], FaceUp(last[i].rotation)) << "throw " << k << " die " << i;
            EXPECT_LT(std::abs(last[i].position.x), table::TableLayout::kHalfX);
            EXPECT_LT(std::abs(last[i].position.z), table::TableLayout::kHalfZ);
        }
    }
}

TEST(RecordedThrows, TheBakeToolMakesTheSameThrowsAgain) {
    auto t = Committed();
    ASSERT_TRUE(t);
    for (std::size_t k : {0u, 37u, 99u}) {
        auto again = bake::BakeThrow(t->throws[k].seed);
        ASSERT_TRUE(again) << k;
        // Each throw is wrapped in a set of its own because Serialize writes a whole set.
        // Comparing the bytes leaves no tolerance for small float differences.
        RecordedThrows one, other;
        one.throws = {t->throws[k]};
        other.throws = {*again};
        EXPECT_EQ(one.Serialize(), other.Serialize()) << "throw " << k;
    }
}

TEST(RecordedThrows, DamagedFilesAreRefused) {
    auto bytes = ReadTextFile(kFile);
    ASSERT_TRUE(bytes);
    std::string error;
    std::string flipped = *bytes;
    // One flipped bit keeps the length, so the refusal has to come from the checksum.
    flipped[flipped.size() / 2] ^= 1;
    EXPECT_NE(Sha256Hex(flipped), kRecordingsSha256);
    auto dir = std::filesystem::temp_directory_path() / "velkoda-recordings-test";
    std::filesystem::create_directories(dir);
    WriteTextFile((dir / "bad.bin").string(), flipped);
    EXPECT_FALSE(RecordedThrows::LoadVerified((dir / "bad.bin").string(), kRecordingsSha256, error));
    EXPECT_NE(error.find("checksum"), std::string::npos);
    std::filesystem::remove_all(dir);
    // The parser itself refuses what is cut, padded or out of range.
    for (std::string cut : {bytes->substr(0, 3), bytes->substr(0, 20), bytes->substr(0, bytes->size() - 1),
                            *bytes + "x", std::string("VKRT\x02\0\0\0", 8)}) {
        // The last case passes its length of 8 because a plain C string would end at the first
        // zero byte.
        EXPECT_FALSE(RecordedThrows::Parse(cut, error)) << cut.size();
    }
}

TEST(RecordedThrows, CharmingSelectsTheRecordingAndTheDiceFollowIt) {
    auto t = Committed();
    ASSERT_TRUE(t);
    ManualClock clock;
    World world(WorldOptions{.clock = &clock});
    auto& parent = world.CreateObject("QuiltoParent");
    for (int i = 1; i <= 6; ++i)
        world.CreateObject("Dice " + std::to_string(i), &parent);
    auto& anim = parent.AddComponent<Animator>();
    anim.controller = MakeRecordedThrowController(t);
    world.Frame();
    EXPECT_EQ(anim.CurrentState(), "Idle");
    parent.SetActive(false);
    parent.SetActive(true);
    anim.SetInteger("Charming", 11);
    // The first test holds recordings to 5.5 s, so after 6 s the dice must stand in the last pose.
    world.Advance(6.0);
    EXPECT_EQ(anim.CurrentState(), "Throw 11");
    for (std::size_t i = 0; i < 6; ++i) {
        Vec3 p = world.Find("Dice " + std::to_string(i + 1))->GetTransform().Position();
        Vec3 want = t->throws[11].poses.back()[i].position;
        EXPECT_NEAR(p.x, want.x, 1e-5);
        EXPECT_NEAR(p.y, want.y, 1e-5);
        EXPECT_NEAR(p.z, want.z, 1e-5);
    }
}

} // namespace
