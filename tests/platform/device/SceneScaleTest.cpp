// The 3D scene's resolution follows the frame times: down while frames run
// over budget, back up after a long run of fast ones, settling instead of
// swinging, between one and two pixels per CSS pixel.
#include "platform/device/SceneScale.h"

#include <gtest/gtest.h>

namespace velkoda::gfx {
namespace {

// `count` frames, `seconds` apart, after the one at `t`; returns the last time.
double Frames(SceneScale& s, double t, int count, double seconds) {
    for (int i = 0; i < count; ++i) {
        t += seconds;
        s.FrameDrawn(t, true);
    }
    return t;
}

TEST(SceneScale, StartsAtTheCapOrTheScreensOwnRatio) {
    struct Case {
        float ratio, start, floor;
    };
    for (const Case& c :
         {Case{3, 2, 1}, Case{2, 2, 1}, Case{1.5f, 1.5f, 1}, Case{1, 1, 1}, Case{0.75f, 0.75f, 0.75f}}) {
        SceneScale s;
        s.SetPixelRatio(c.ratio);
        EXPECT_FLOAT_EQ(s.Scale(), c.start) << c.ratio;
        Frames(s, 0, 200, 0.2); // far over budget for a long time
        EXPECT_FLOAT_EQ(s.Scale(), c.floor) << c.ratio;
        Frames(s, 50, 2000, 0.016); // then fast for a long time
        EXPECT_FLOAT_EQ(s.Scale(), c.start) << c.ratio;
    }
}

TEST(SceneScale, StepsDownAfterARunOverBudgetAndUpAfterALongFastOne) {
    SceneScale s;
    s.SetPixelRatio(3);
    s.FrameDrawn(0, false); // the first frame of a throw
    double t = Frames(s, 0, SceneScale::kSlowRun - 1, 0.05);
    EXPECT_FLOAT_EQ(s.Scale(), 2) << "a few slow frames are not a run yet";
    t = Frames(s, t, 1, 0.05);
    EXPECT_FLOAT_EQ(s.Scale(), 2 * SceneScale::kStep);
    EXPECT_NEAR(s.Fraction(), 2 * SceneScale::kStep / 3, 1e-6);
    // One slow frame among fast ones is not over budget (the median).
    for (int i = 0; i < 20; ++i)
        t = Frames(s, t, 1, i % 4 ? 0.02 : 0.2);
    EXPECT_FLOAT_EQ(s.Scale(), 2 * SceneScale::kStep);
    t = Frames(s, t, SceneScale::kFastRun, 0.016);
    EXPECT_FLOAT_EQ(s.Scale(), 2);
    Frames(s, t, 1000, 0.016);
    EXPECT_FLOAT_EQ(s.Scale(), 2) << "never above the cap";
}

TEST(SceneScale, ALevelThatRunsOverAgainIsTriedLessOften) {
    SceneScale s;
    s.SetPixelRatio(3);
    s.FrameDrawn(0, false);
    double t = Frames(s, 0, SceneScale::kSlowRun, 0.05);
    const float lower = s.Scale();
    t = Frames(s, t, SceneScale::kFastRun, 0.016); // up again
    t = Frames(s, t, SceneScale::kSlowRun, 0.05);  // and too slow there
    EXPECT_FLOAT_EQ(s.Scale(), lower);
    t = Frames(s, t, SceneScale::kFastRun, 0.016);
    EXPECT_FLOAT_EQ(s.Scale(), lower) << "the same fast run is no longer enough";
    Frames(s, t, SceneScale::kFastRun, 0.016);
    EXPECT_FLOAT_EQ(s.Scale(), 2);
}

TEST(SceneScale, PausesAndSingleFramesAreNotFrameTimes) {
    SceneScale s;
    s.SetPixelRatio(3);
    double t = 0;
    for (int i = 0; i < 50; ++i) {
        t += 0.5; // a still screen redrawn now and then
        s.FrameDrawn(t, true);
        t += 0.04;
        s.FrameDrawn(t, false); // a frame after frames that were not drawn
    }
    EXPECT_FLOAT_EQ(s.Scale(), 2);
    // A new ratio (the window moved to another screen) starts afresh.
    Frames(s, t, SceneScale::kSlowRun, 0.05);
    s.SetPixelRatio(2);
    EXPECT_FLOAT_EQ(s.Scale(), 2);
}

} // namespace
} // namespace velkoda::gfx
