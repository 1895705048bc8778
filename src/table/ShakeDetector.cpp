/*
 * Compares each frame's acceleration with its own slow average and asks for a throw when they
 * differ enough. Start prepares the squared threshold and seeds the average that Update carries
 * forward.
 */
#include "table/ShakeDetector.h"
#include "common/SceneNames.h"

#include "platform/engine/World.h"
#include "table/TableGuide.h"
#include "table/ThrowController.h"

#include <algorithm>

namespace velkoda {

void ShakeDetector::Start() {
    inTutorial_ = GetWorld().ActiveSceneName() == scene::kTutorial ? 1 : 0;
    throwController_ = GetComponent<ThrowController>();
    if (inTutorial_ == 1) guide_ = GetComponent<TableGuide>();
    // Squared once, 2 to 4, so Update can compare squared lengths without a root.
    threshold_ *= threshold_;
    lowPassFactor_ = sampleInterval_ / lowPassSeconds_;
    lowPassed_ = GetWorld().GetInput().Acceleration();
}

void ShakeDetector::Update() {
    const Vec3 a = GetWorld().GetInput().Acceleration();
    lowPassed_ = lowPassed_ + (a - lowPassed_) * std::clamp(lowPassFactor_, 0.0f, 1.0f);
    const Vec3 d = a - lowPassed_;
    if (d.SqrMagnitude() >= threshold_ && live_) {
        RequestThrow();
        shaken = true;
    }
}

void ShakeDetector::RequestThrow() {
    if (inTutorial_ == 1) {
        // Ends Update's shake check; direct calls still get through.
        live_ = false;
        if (guide_) guide_->OnShake();
    }
    if (throwController_) throwController_->RequestThrow();
}

} // namespace velkoda
