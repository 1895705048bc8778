/*
 * Writes a 30-frame clip with WriteTestClip, reads it back through FfmpegVideoClip and checks that
 * the picture returned for an index is the one written at that index. The encoder paints a
 * different grey for each frame, so FrameShown can turn a decoded centre pixel back into a frame
 * number. One test body runs per container suffix, and a separate test covers paths that do not
 * open.
 */
#include "platform/video/FfmpegVideoClip.h"

#include "TestClip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include <unistd.h>

namespace velkoda {
namespace {

using testing::FrameShown;
using testing::WriteTestClip;

class ClipFile : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        // The process id and the suffix keep test processes that run at once from overwriting each
        // other's clip.
        path_ = (std::filesystem::temp_directory_path() /
                 ("velkoda-clip-" + std::to_string(::getpid()) + GetParam()))
                    .string();
        ASSERT_TRUE(WriteTestClip(path_, 30));
    }
    void TearDown() override { std::filesystem::remove(path_); }
    std::string path_;
};

// .mp4 names its frame count; .mkv does not, so it is counted by decoding.
TEST_P(ClipFile, CountsFramesAndDecodesInAnyOrder) {
    FfmpegVideoClip clip;
    ASSERT_TRUE(clip.Open(path_));
    EXPECT_EQ(clip.FrameCount(), 30);
    EXPECT_DOUBLE_EQ(clip.FrameRate(), 10.0);
    EXPECT_EQ(clip.Width(), 64);
    EXPECT_EQ(clip.Height(), 48);

    std::vector<unsigned char> rgba;
    // Sequential, then backwards (a seek), far ahead, and the very end.
    for (long i : {0L, 1L, 2L, 3L, 20L, 5L, 0L, 29L, 28L, 14L}) {
        ASSERT_TRUE(clip.Frame(i, rgba)) << i;
        // Four bytes per pixel and no row padding: 64 × 48 × 4 = 12288.
        ASSERT_EQ(rgba.size(), 64u * 48u * 4u);
        EXPECT_EQ(FrameShown(rgba, 64, 48), i);
    }
    // Valid indexes are 0 to 29, so the neighbours on both sides must be refused.
    EXPECT_FALSE(clip.Frame(30, rgba));
    EXPECT_FALSE(clip.Frame(-1, rgba));
}

// The + 1 skips the dot, which GoogleTest does not accept in a test name.
INSTANTIATE_TEST_SUITE_P(Containers, ClipFile, ::testing::Values(".mp4", ".mkv"),
                         [](const auto& info) { return std::string(info.param + 1); });

TEST(FfmpegVideoClip, AFileThatIsNoVideoDoesNotOpen) {
    auto path =
        std::filesystem::temp_directory_path() / ("velkoda-novideo-" + std::to_string(::getpid()) + ".mp4");
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fputs("not a video at all", f);
        // Closed before Open, so the text has left the stdio buffer and is in the file.
        std::fclose(f);
    }
    FfmpegVideoClip clip;
    EXPECT_FALSE(clip.Open(path.string()));
    EXPECT_FALSE(clip.Open("/nonexistent/velkoda/clip.mp4"));
    std::vector<unsigned char> rgba;
    // After failed opens the clip still answers calls: no frames, and no picture even for index 0.
    EXPECT_EQ(clip.FrameCount(), 0);
    EXPECT_FALSE(clip.Frame(0, rgba));
    std::filesystem::remove(path);
}

} // namespace
} // namespace velkoda
