#include "table/JoinedDiceBurst.h"

#include "platform/engine/Rigidbody.h"
#include "platform/engine/World.h"
#include "table/DiceThrow.h"

#include <cmath>

namespace velkoda {

void JoinedDiceBurst::Start() {
    AS = GetComponent<AudioSource>();
    StartRoutine(StartTimer());
}

Routine JoinedDiceBurst::StartTimer() {
    // Every 2 s of the die's life, also after a re-launch and while it moves.
    for (;;) {
        co_await WaitSeconds(2);
        CheckRest();
    }
}

bool JoinedDiceBurst::CheckRest() {
    UpdateValues = false;
    auto* body = GetComponent<Rigidbody>();
    if (!body || !body->IsSleeping()) return false;
    const float y = GetTransform().Position().y;
    // The lower bound is compared in double precision, the upper in single.
    if (static_cast<double>(y) >= 0.45 && y <= 0.57f) {
        type = 0.7f;
        UpdateValues = true;
    } else if (y > 0.57f) {
        type = 1.0f;
        UpdateValues = true;
    } else {
        return false; // lying flat
    }
    if (MyDirection == "Top") {
        body->AddForce(Vec3::Up() * (500 * type));
        body->AddForce(Vec3::Left() * (180 * type));
    } else if (MyDirection == "Left") {
        body->AddForce(Vec3::Up() * (500 * type));
        body->AddForce(Vec3::Right() * (180 * type));
    } else if (MyDirection == "Right") {
        body->AddForce(Vec3::Up() * (500 * type));
        body->AddForce(Vec3::Left() * (180 * type));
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

void JoinedDiceBurst::OnCollisionEnter(const Collision& collision) {
    if (!collision.other || !IsKnockSurface(collision.other->Name())) return; // dice never knock on dice
    if (MuteGame) return;
    if (!(collision.relativeVelocity.Magnitude() > 5)) return;
    Shuffle(PitchValues);
    if (!AS) return;
    AS->volume = PitchValues[0] - GetWorld().Rng().Range(0.01f, 0.4f);
    AS->pitch = 1.45f;
    AS->Play();
}

void JoinedDiceBurst::Shuffle(std::span<float> dlist) {
    table::ShuffleInPlace(dlist, GetWorld().Rng());
}

} // namespace velkoda
