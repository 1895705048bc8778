/*
 * Compares each frame's acceleration with a running average and requests a throw when they differ
 * strongly. Start prepares the filter and the threshold that Update relies on.
 */
#include "table/shakeDetection.h"

#include "platform/engine/World.h"
#include "table/ButtonHandler.h"
#include "table/TableGuide.h"

#include <algorithm>

namespace velkoda {

void shakeDetection::Start() {
    Tutorial = GetWorld().ActiveSceneName() == "Tutorial" ? 1 : 0;
    BH = GetComponent<ButtonHandler>();
    if (Tutorial == 1) TH = GetComponent<TableGuide>();
    // Squared once so that Update can compare squared lengths: 2 becomes 4.
    shakeDetectionThreshold *= shakeDetectionThreshold;
    lowPassFilterFactor = accelerometerUpdateInterval / lowPassKernelWidthInSeconds;
    // Starting from the current reading keeps steady gravity from looking like a shake in the
    // first frames.
    lowPassValue = GetWorld().GetInput().Acceleration();
}

void shakeDetection::Update() {
    const Vec3 a = GetWorld().GetInput().Acceleration();
    lowPassValue = lowPassValue + (a - lowPassValue) * std::clamp(lowPassFilterFactor, 0.0f, 1.0f);
    const Vec3 d = a - lowPassValue;
    if (d.SqrMagnitude() >= shakeDetectionThreshold && Repeat) {
        ClickPlayBtn();
        IsitVibrated = true;
    }
}

void shakeDetection::ClickPlayBtn() {
    if (Tutorial == 1) {
        Repeat = false;
        if (TH) TH->PerformShake();
    }
    if (BH) BH->ButtonClicked();
}

} // namespace velkoda
