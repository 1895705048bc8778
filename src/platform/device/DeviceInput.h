#pragma once
// The acceleration signal of the window device. On a phone it is the
// accelerometer; on the desktop the S key and a quick back-and-forth shake
// of the mouse add a one-frame jolt to the resting value, and the game's
// own shake detector decides what that means.
#include "platform/math/Math.h"

#include <cstdint>
#include <optional>

namespace velkoda::gfx {

class DeviceInput {
  public:
    // A phone lying still.
    static constexpr Vec3 kRest{0, 0, -1};
    // Squared magnitude of the change about 8.5, well above the detector's
    // threshold of 4.
    static constexpr Vec3 kJolt{2.5f, 1.5f, 0};

    // A sample of the accelerometer in m/s² as SDL reports it (Android's
    // axes); converted to units of gravity with the sign the game expects
    // (about (0, 0, -1) lying face up).
    void SetSensor(const float ms2[3]);
    void Jolt() { jolt_ = true; }
    // Mouse motion in window pixels at `ms` milliseconds; three quick
    // reversals of horizontal direction within half a second are a shake.
    void MouseMoved(float x, std::uint32_t ms);

    // The sample for this frame; a jolt lasts one call.
    Vec3 Sample();

  private:
    std::optional<Vec3> sensor_;
    bool jolt_ = false;
    // Mouse shake state.
    float lastX_ = 0, strokeStart_ = 0;
    int direction_ = 0, reversals_ = 0;
    std::uint32_t firstReversalMs_ = 0, lastShakeMs_ = 0;
    bool haveX_ = false;
};

} // namespace velkoda::gfx
