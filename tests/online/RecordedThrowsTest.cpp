// The recorded online throws: the committed file, its checksum, its format,
// and how "Charming" selects a recording.
#include "online/RecordedThrows.h"

#include "platform/engine/Files.h"

#include <gtest/gtest.h>

#include <filesystem>

#ifndef VELKODA_SOURCE_DIR
#error "VELKODA_SOURCE_DIR must name the source tree"
#endif

namespace velkoda::online {
namespace {

// Built from the source tree, so the test finds the data from whatever directory it is run in.
const std::string kFile = std::string(VELKODA_SOURCE_DIR) + "/data/recordings.bin";
const std::string kSum = std::string(VELKODA_SOURCE_DIR) + "/data/recordings.sha256";

TEST(RecordedThrows, TheCommittedFileMatchesItsChecksumAndHoldsAHundredRestingThrows) {
    std::string error;
    auto r = RecordedThrows::Load(kFile, kSum, error);
    ASSERT_TRUE(r) << error;
    ASSERT_EQ(r->throws.size(), 100u);
    auto size = ReadTextFile(kFile)->size();
    // 4u << 20 is 4 * 1048576 = 4194304 bytes.
    EXPECT_LT(size, 4u << 20) << "a few MiB at most";
    for (const RecordedThrow& t : r->throws) {
        ASSERT_GE(t.frames.size(), 2u);
        // Frames times the step length gives the playing time in seconds, so no recording may run
        // longer than about six seconds.
        EXPECT_LE(t.frames.size() * RecordedThrows::kStepSeconds, 6.1f);
        for (std::size_t i = 0; i < 6; ++i) {
            // The face values are stored beside the frames. Each must agree with the value worked
            // out from that die's last rotation, or a throw would count differently from how it
            // comes to rest.
            EXPECT_EQ(t.faceUp[i], FaceUp(t.frames.back()[i].rotation));
            EXPECT_GE(t.frames.back()[i].position.y, 0.0f) << "on the table";
        }
        EXPECT_NE(t.frames.front(), t.frames.back()) << "the dice move";
    }
}

TEST(RecordedThrows, ADamagedFileIsRefused) {
    auto bytes = *ReadTextFile(kFile);
    auto dir = std::filesystem::temp_directory_path() / "velkoda-recordings-test";
    std::filesystem::create_directories(dir);
    // Flipping one bit in the middle leaves the length and the header as they were, so the refusal
    // has to come from the checksum, which is why the error text is checked too.
    bytes[bytes.size() / 2] ^= 1;
    WriteTextFile((dir / "r.bin").string(), bytes);
    std::string error;
    EXPECT_FALSE(RecordedThrows::Load((dir / "r.bin").string(), kSum, error));
    EXPECT_NE(error.find("checksum"), std::string::npos);
    // Cut files and wrong magic do not decode, whatever their checksum.
    EXPECT_FALSE(RecordedThrows::Decode(bytes.substr(0, bytes.size() - 3)));
    // The replacement is eight characters long, like the part it covers, so the length stays right
    // and just the magic is wrong.
    EXPECT_FALSE(RecordedThrows::Decode("VKTHROWX" + bytes.substr(8)));
    std::filesystem::remove_all(dir);
}

TEST(RecordedThrows, EncodingRoundTripsWithinItsResolution) {
    RecordedThrows r;
    RecordedThrow t;
    t.frames.push_back({});
    // Only die 2 gets a pose of its own; the others keep the default. A mix-up in the order of
    // dice would therefore show when index 2 is read back.
    t.frames[0][2] = {{1.25f, -0.5f, 3.0f}, Quat::AngleAxis(30, Vec3::Up())};
    t.faceUp = {1, 2, 3, 4, 5, 6};
    r.throws.push_back(t);
    auto back = RecordedThrows::Decode(r.Encode());
    ASSERT_TRUE(back);
    const DiePose& d = back->throws[0].frames[0][2];
    // The encoding rounds, so positions are compared to within 0.001 and rotations to within
    // 0.0001.
    EXPECT_NEAR(d.position.x, 1.25f, 1e-3);
    EXPECT_NEAR(d.rotation.y, t.frames[0][2].rotation.y, 1e-4);
    EXPECT_EQ(back->throws[0].faceUp, t.faceUp);
    // Encoding the decoded throws gives the same bytes again, so rounding happens once and does
    // not drift over repeated loads and saves.
    EXPECT_EQ(back->Encode(), r.Encode());
}

// An unturned die has 1 on +Y, 2 on +X and 3 on +Z. The half turn about X brings -Y up, which
// shows 6, since opposite sides sum to seven.
TEST(RecordedThrows, FaceUpFollowsTheDieNumbering) {
    EXPECT_EQ(FaceUp(Quat{}), 1);
    EXPECT_EQ(FaceUp(Quat::AngleAxis(180, Vec3::Right())), 6);
    EXPECT_EQ(FaceUp(Quat::AngleAxis(90, Vec3::Forward())), 2); // +X turned up
    EXPECT_EQ(FaceUp(Quat::AngleAxis(-90, Vec3::Right())), 3);  // +Z turned up
}

} // namespace
} // namespace velkoda::online
