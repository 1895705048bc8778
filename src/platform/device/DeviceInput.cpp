#include "platform/device/DeviceInput.h"

#include <cmath>

namespace velkoda::gfx {

namespace {
constexpr float kStandardGravity = 9.80665f;
constexpr float kMinStroke = 40;           // pixels of travel between reversals
constexpr std::uint32_t kWindowMs = 500;   // the reversals must come this quickly
constexpr std::uint32_t kCooldownMs = 600; // one shake, not a burst of them
constexpr int kReversals = 3;
} // namespace

void DeviceInput::SetSensor(const float ms2[3]) {
    sensor_ = Vec3{-ms2[0] / kStandardGravity, -ms2[1] / kStandardGravity, -ms2[2] / kStandardGravity};
}

void DeviceInput::MouseMoved(float x, std::uint32_t ms) {
    if (!haveX_) {
        haveX_ = true;
        lastX_ = strokeStart_ = x;
        return;
    }
    float dx = x - lastX_;
    lastX_ = x;
    if (dx == 0) return;
    int dir = dx > 0 ? 1 : -1;
    if (direction_ == 0) {
        direction_ = dir;
        return;
    }
    if (dir == direction_) return;
    // A reversal: it counts when the stroke before it was long enough.
    bool longStroke = std::abs(x - dx - strokeStart_) >= kMinStroke;
    strokeStart_ = x - dx;
    direction_ = dir;
    if (!longStroke) {
        reversals_ = 0;
        return;
    }
    if (reversals_ == 0 || ms - firstReversalMs_ > kWindowMs) {
        reversals_ = 1;
        firstReversalMs_ = ms;
        return;
    }
    if (++reversals_ >= kReversals) {
        reversals_ = 0;
        if (lastShakeMs_ == 0 || ms - lastShakeMs_ >= kCooldownMs) {
            lastShakeMs_ = ms;
            jolt_ = true;
        }
    }
}

Vec3 DeviceInput::Sample() {
    Vec3 a = sensor_.value_or(kRest);
    if (jolt_) a += kJolt;
    jolt_ = false;
    return a;
}

} // namespace velkoda::gfx
