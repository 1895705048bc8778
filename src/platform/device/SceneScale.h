#pragma once
// How many pixels the 3D scene is drawn at, per CSS pixel (the window's
// logical pixel), while the UI is drawn at every pixel the screen has. A
// phone at devicePixelRatio 3 has nine pixels per CSS pixel to fill; the 3D
// scene starts at kCap (2, four pixels) and follows the frame times: a run
// of frames over budget steps it down (to at most 1 pixel per CSS pixel),
// a long run of fast ones steps it back up. A step up that runs over budget
// again makes the next try wait twice as long, so the scale settles rather
// than swinging. At or below kCap (a phone at 2, most desktops at 1) it
// starts at the screen's own ratio. Frames are timed only while they follow each
// other (an animation): a still screen draws nothing and says nothing.
#include <cstddef>
#include <vector>

namespace velkoda::gfx {

class SceneScale {
  public:
    static constexpr float kCap = 2.0f;
    static constexpr float kFloor = 1.0f;
    static constexpr float kStep = 0.8f;         // each step down; up is its inverse
    static constexpr double kOverBudget = 0.025; // seconds: slower than 40 frames a second
    static constexpr double kFast = 0.0185;      // seconds: the display's own 60 frames a second
    static constexpr std::size_t kSlowRun = 8;   // frames over budget (their median) that step down
    static constexpr std::size_t kFastRun = 90;  // fast frames in a row that step up
    static constexpr double kPause = 0.25;       // a gap longer than this is not a frame time

    // The screen's pixels per CSS pixel; the scale starts at min(ratio, kCap).
    void SetPixelRatio(float ratio);
    // A frame was drawn at `seconds`; `following` when the frame before it
    // was drawn too (the interval between them is a frame time).
    void FrameDrawn(double seconds, bool following);

    // The 3D scene's pixels per CSS pixel, in [min(ratio, kFloor), min(ratio, kCap)].
    float Scale() const { return scale_; }
    // The part of the screen's pixels (per side) the 3D scene is drawn at.
    float Fraction() const { return ratio_ > 0 ? scale_ / ratio_ : 1; }

  private:
    float Top() const;
    float Bottom() const;

    float ratio_ = 1, scale_ = 1;
    double last_ = -1;
    std::vector<double> slow_; // the last frame times, for their median
    std::size_t fastRun_ = 0;
    std::size_t fastNeeded_ = kFastRun;
    bool steppedUp_ = false; // the last step was up: over budget again doubles the wait
};

} // namespace velkoda::gfx
