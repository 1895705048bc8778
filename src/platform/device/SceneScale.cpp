/*
 * Adjusts the scene's resolution from the times between drawn frames. SetPixelRatio resets it for
 * a new ratio; each FrameDrawn then updates a sliding window and a run of fast frames, and moves
 * the scale at most one step.
 */
#include "platform/device/SceneScale.h"

#include <algorithm>
#include <array>

namespace velkoda::gfx {

float SceneScale::Top() const {
    return std::min(ratio_, kCap);
}

float SceneScale::Bottom() const {
    return std::min(ratio_, kFloor);
}

void SceneScale::SetPixelRatio(float ratio) {
    if (ratio <= 0 || ratio == ratio_) return;
    ratio_ = ratio;
    scale_ = Top();
    slow_.clear();
    fastRun_ = 0;
    fastNeeded_ = kFastRun;
    steppedUp_ = false;
}

void SceneScale::FrameDrawn(double seconds, bool following) {
    const double interval = seconds - last_;
    const bool timed = following && last_ >= 0 && interval > 0 && interval < kPause;
    last_ = seconds;
    if (!timed) return;

    fastRun_ = interval <= kFast ? fastRun_ + 1 : 0;
    slow_.push_back(interval);
    if (slow_.size() > kSlowRun) slow_.erase(slow_.begin());

    if (slow_.size() == kSlowRun) {
        std::array<double, kSlowRun> sorted;
        std::copy(slow_.begin(), slow_.end(), sorted.begin());
        // Sorts a copy, because slow_ must stay in time order for its oldest entry to be dropped.
        // Index 4 of 8 is over budget when at least four frames are.
        std::nth_element(sorted.begin(), sorted.begin() + kSlowRun / 2, sorted.end());
        if (sorted[kSlowRun / 2] > kOverBudget && scale_ > Bottom()) {
            // From 2 the steps are 1.6, 1.28, 1.024, then the floor of 1.
            scale_ = std::max(Bottom(), scale_ * kStep);
            if (steppedUp_) fastNeeded_ *= 2; // the level above was too much: try it less often
            steppedUp_ = false;
            slow_.clear();
            fastRun_ = 0;
            return;
        }
    }
    if (fastRun_ >= fastNeeded_ && scale_ < Top()) {
        scale_ = std::min(Top(), scale_ / kStep);
        steppedUp_ = true;
        slow_.clear();
        fastRun_ = 0;
    }
}

} // namespace velkoda::gfx
