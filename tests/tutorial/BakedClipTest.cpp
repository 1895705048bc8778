// The project's own tutorial clip, as the build baked it: landscape, the
// length the video screen expects, and every part of it decodable.
#include "platform/video/FfmpegVideoClip.h"

#include <gtest/gtest.h>

namespace velkoda {
namespace {

TEST(BakedTutorialClip, IsALandscapeClipOfThirtyToSixtySeconds) {
    FfmpegVideoClip clip;
    ASSERT_TRUE(clip.Open(VELKODA_TUTORIAL_CLIP)) << VELKODA_TUTORIAL_CLIP;
    EXPECT_GT(clip.Width(), clip.Height());
    const double seconds = static_cast<double>(clip.FrameCount()) / clip.FrameRate();
    EXPECT_GE(seconds, 30);
    EXPECT_LE(seconds, 60);
    std::vector<unsigned char> rgba;
    for (long f : {0L, clip.FrameCount() / 3, clip.FrameCount() / 2, clip.FrameCount() - 1}) {
        ASSERT_TRUE(clip.Frame(f, rgba)) << f;
        // Not a black or empty picture: the middle of the table is lit.
        std::size_t mid =
            (static_cast<std::size_t>(clip.Height() / 2) * static_cast<std::size_t>(clip.Width()) +
             static_cast<std::size_t>(clip.Width() / 2)) *
            4;
        if (f > 0 && f < clip.FrameCount() - 1) {
            EXPECT_GT(rgba[mid] + rgba[mid + 1] + rgba[mid + 2], 60) << f;
        }
    }
}

} // namespace
} // namespace velkoda
