#include "Recordings.h"

#include "platform/engine/Files.h"
#include "platform/engine/World.h"
#include "table/RecordedThrows.h"
#include "table/RecordingsChecksum.h"
#include "table/TableLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

using namespace velkoda;

namespace {

const std::string kFile = std::string(VELKODA_SOURCE_DIR) + "/data/recordings.bin";

// The angle (radians) of the turn from one rotation to the other, in double
// precision: the chord between them on the unit sphere, either sign.
double TurnBetween(Quat a, Quat b) {
    double same = 0, opposite = 0;
    const double pa[4] = {a.x, a.y, a.z, a.w}, pb[4] = {b.x, b.y, b.z, b.w};
    for (int i = 0; i < 4; ++i) {
        same += (pa[i] - pb[i]) * (pa[i] - pb[i]);
        opposite += (pa[i] + pb[i]) * (pa[i] + pb[i]);
    }
    return 4 * std::asin(std::min(1.0, std::sqrt(std::min(same, opposite)) / 2));
}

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

// The committed file is what the bake makes again, and its fixed point
// keeps every pose within half a step of the simulated one.
TEST(RecordedThrows, TheBakeToolMakesTheSameThrowsAgainWithinHalfAStep) {
    auto t = Committed();
    ASSERT_TRUE(t);
    double worst = 0;
    for (std::size_t k : {0u, 37u, 99u}) {
        auto again = bake::BakeThrow(t->throws[k].seed);
        ASSERT_TRUE(again) << k;
        RecordedThrows fresh;
        fresh.throws = {*again};
        std::string error;
        auto read = RecordedThrows::Parse(fresh.Serialize(), error);
        ASSERT_TRUE(read) << error;
        const RecordedThrow& committed = t->throws[k];
        ASSERT_EQ(read->throws[0].poses.size(), committed.poses.size()) << "throw " << k;
        EXPECT_EQ(read->throws[0].faceUp, committed.faceUp);
        for (std::size_t p = 0; p < committed.poses.size(); ++p)
            for (std::size_t i = 0; i < 6; ++i) {
                const DiePose& a = read->throws[0].poses[p][i];
                const DiePose& b = committed.poses[p][i];
                const DiePose& exact = again->poses[p][i];
                // Bit for bit what the committed file holds.
                ASSERT_EQ(a.position.x, b.position.x);
                ASSERT_EQ(a.position.y, b.position.y);
                ASSERT_EQ(a.position.z, b.position.z);
                ASSERT_EQ(a.rotation.x, b.rotation.x);
                ASSERT_EQ(a.rotation.w, b.rotation.w);
                // And close to the simulation: half a position step; a
                // rotation that turns a die's corner by no more than that.
                const float half = 0.5f / RecordedThrows::kPositionSteps + 1e-6f;
                EXPECT_LE(std::abs(a.position.x - exact.position.x), half);
                EXPECT_LE(std::abs(a.position.y - exact.position.y), half);
                EXPECT_LE(std::abs(a.position.z - exact.position.z), half);
                worst = std::max(worst, TurnBetween(a.rotation, exact.rotation));
            }
    }
    // Each part of a rotation is off by at most half a step: together a turn
    // of a few ten-thousandths of a radian (0.02 degrees).
    EXPECT_LT(worst, 4.0 / RecordedThrows::kRotationSteps);
}

// Each channel is coded against a prediction; a die that lies still, a
// throw of one pose, a sign flip of the rotation and the far ends of the
// ranges all read back as they were written.
TEST(RecordedThrows, EncodingReadsBackEveryKindOfTrack) {
    RecordedThrows made;
    RecordedThrow still, single, flips;
    still.seed = 1;
    single.seed = 2;
    flips.seed = 3;
    still.faceUp = single.faceUp = flips.faceUp = {1, 2, 3, 4, 5, 6};
    const Quat turned = Quat::Euler(10, 200, -35);
    for (int p = 0; p < 30; ++p) {
        std::array<DiePose, 6> rest{}, spin{};
        for (std::size_t i = 0; i < 6; ++i) {
            rest[i] = {{0.5f * static_cast<float>(i) - 1.25f, 0.4f, -1.8f}, turned};
            // A fast spin whose sign the encoder folds, and a position near the range's ends.
            const Quat q = Quat::Euler(37.0f * static_cast<float>(p), 11.0f * static_cast<float>(i), 3);
            spin[i] = {{-63.9f + 4.26f * static_cast<float>(p), 63.9f, 0.01f * static_cast<float>(i)},
                       p % 2 ? Quat{-q.x, -q.y, -q.z, -q.w} : q};
        }
        still.poses.push_back(rest);
        flips.poses.push_back(spin);
    }
    single.poses.push_back(still.poses.front());
    made.throws = {still, single, flips};
    std::string error;
    auto read = RecordedThrows::Parse(made.Serialize(), error);
    ASSERT_TRUE(read) << error;
    ASSERT_EQ(read->throws.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        ASSERT_EQ(read->throws[k].poses.size(), made.throws[k].poses.size());
        for (std::size_t p = 0; p < made.throws[k].poses.size(); ++p)
            for (std::size_t i = 0; i < 6; ++i) {
                const DiePose& a = read->throws[k].poses[p][i];
                const DiePose& b = made.throws[k].poses[p][i];
                EXPECT_NEAR(a.position.x, b.position.x, 0.5 / RecordedThrows::kPositionSteps);
                EXPECT_NEAR(a.position.y, b.position.y, 0.5 / RecordedThrows::kPositionSteps);
                EXPECT_NEAR(a.position.z, b.position.z, 0.5 / RecordedThrows::kPositionSteps);
                EXPECT_LT(TurnBetween(a.rotation, b.rotation), 4.0 / RecordedThrows::kRotationSteps)
                    << "throw " << k << " pose " << p << " die " << i;
            }
    }
    // A die at rest costs a byte a channel and pose.
    RecordedThrows stillOnly;
    stillOnly.throws = {still};
    EXPECT_LT(stillOnly.Serialize().size(), 40u + 6 * 7 * (30 + 4));
}

TEST(RecordedThrows, DamagedFilesAreRefused) {
    auto bytes = ReadTextFile(kFile);
    ASSERT_TRUE(bytes);
    std::string error;
    std::string flipped = *bytes;
    flipped[flipped.size() / 2] ^= 1;
    EXPECT_NE(Sha256Hex(flipped), kRecordingsSha256);
    auto dir = std::filesystem::temp_directory_path() / "velkoda-recordings-test";
    std::filesystem::create_directories(dir);
    WriteTextFile((dir / "bad.bin").string(), flipped);
    EXPECT_FALSE(RecordedThrows::LoadVerified((dir / "bad.bin").string(), kRecordingsSha256, error));
    EXPECT_NE(error.find("checksum"), std::string::npos);
    std::filesystem::remove_all(dir);
    // The parser itself refuses what is cut, padded or out of range.
    std::string endless =
        bytes->substr(0, 24 + 14); // the first throw's header, then a varint that never ends
    endless += std::string(8, '\x80');
    for (std::string cut : {bytes->substr(0, 3), bytes->substr(0, 20), bytes->substr(0, bytes->size() - 1),
                            *bytes + "x", std::string("VKRT\x01\0\0\0", 8), endless}) {
        EXPECT_FALSE(RecordedThrows::Parse(cut, error)) << cut.size();
    }
    // A position that runs out of its range (the first varint of the first
    // throw's first die, x), and a rotation of four zeros.
    std::string far = bytes->substr(0, 24 + 14);
    far += "\xfe\xff\xff\x7f"; // zigzag 2^28 - 1: far beyond ±64 units
    far += bytes->substr(24 + 14 + 2);
    EXPECT_FALSE(RecordedThrows::Parse(far, error));
    EXPECT_NE(error.find("out of range"), std::string::npos) << error;
    EXPECT_FALSE(RecordedThrows::Parse(endless, error));
    EXPECT_NE(error.find("badly coded"), std::string::npos) << error;
    RecordedThrows zero;
    RecordedThrow z;
    z.faceUp = {1, 1, 1, 1, 1, 1};
    z.poses.push_back({});
    for (DiePose& p : z.poses[0])
        p.rotation = {0, 0, 0, 0};
    zero.throws = {z};
    EXPECT_FALSE(RecordedThrows::Parse(zero.Serialize(), error));
    EXPECT_NE(error.find("zero"), std::string::npos) << error;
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
