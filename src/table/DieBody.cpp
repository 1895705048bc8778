#include "table/DieBody.h"

#include "platform/engine/Rigidbody.h"
#include "platform/engine/World.h"
#include "table/DiceThrow.h"

#include <algorithm>
#include <cmath>

namespace velkoda {

void DieBody::Start() {
    knockSound_ = GetComponent<AudioSource>();
    StartRoutine(RestCheckLoop());
}

Routine DieBody::RestCheckLoop() {
    // Every 2 s of the die's life, also after a re-launch and while it moves.
    for (;;) {
        co_await WaitSeconds(2);
        CheckRest();
    }
}

bool DieBody::CheckRest() {
    relaunching_ = false;
    auto* body = GetComponent<Rigidbody>();
    if (!body || !body->IsSleeping()) return false;
    const float y = GetTransform().Position().y;
    // The lower bound is compared in double precision, the upper in single.
    if (static_cast<double>(y) >= 0.45 && y <= 0.57f) {
        relaunchStrength_ = 0.7f;
        relaunching_ = true;
    } else if (y > 0.57f) {
        relaunchStrength_ = 1.0f;
        relaunching_ = true;
    } else {
        return false; // lying flat
    }
    if (lastZone == "Top") {
        body->AddForce(Vec3::Up() * (500 * relaunchStrength_));
        body->AddForce(Vec3::Left() * (180 * relaunchStrength_));
    } else if (lastZone == "Left") {
        body->AddForce(Vec3::Up() * (500 * relaunchStrength_));
        body->AddForce(Vec3::Right() * (180 * relaunchStrength_));
    } else if (lastZone == "Right") {
        body->AddForce(Vec3::Up() * (500 * relaunchStrength_));
        body->AddForce(Vec3::Left() * (180 * relaunchStrength_));
    }
    // "Center" and "Null" get the spin only.
    ++relaunches_;
    const int r = GetWorld().Rng().Range(1, 100);
    if (r % 2 == 1)
        body->AddTorque(Vec3::Right() * 50);
    else
        body->AddTorque(Vec3::Left() * 40);
    return true;
}

void DieBody::OnCollisionEnter(const Collision& collision) {
    if (!collision.other || !IsKnockSurface(collision.other->Name())) return; // dice never knock on dice
    if (muted) return;
    if (!(collision.relativeVelocity.Magnitude() > 5)) return;
    Shuffle(knockVolumes);
    if (!knockSound_) return;
    knockSound_->volume = knockVolumes[0] - GetWorld().Rng().Range(0.01f, 0.4f);
    knockSound_->pitch = 1.45f;
    knockSound_->Play();
    // Where the phone can, the knock is felt too; the sound toggle silences both.
    GetWorld().GetDevice().Vibrate(static_cast<int>(10 + 25 * std::clamp(knockSound_->volume, 0.0f, 1.0f)));
}

void DieBody::Shuffle(std::span<float> values) {
    table::ShuffleInPlace(values, GetWorld().Rng());
}

} // namespace velkoda
