/*
 * Records dice throws by running the table scene step by step and sampling the dice poses.
 * BakeThrows tries one seed after another, and BakeThrow builds a fresh world for each, so nothing
 * carries over between attempts. A throw counts only once all dice pass AllFlatAndAsleep within
 * the time limit.
 */
#include "Recordings.h"
#include "common/SceneNames.h"

#include "platform/engine/Rigidbody.h"
#include "platform/engine/World.h"
#include "scenes/Scenes.h"
#include "table/ThrowController.h"

namespace velkoda::bake {

namespace {
bool AllFlatAndAsleep(const std::array<GameObject*, 6>& dice) {
    for (GameObject* d : dice) {
        if (!d) return false;
        auto* body = d->GetComponent<Rigidbody>();
        // The rest check re-launches a die resting higher than a flat one.
        if (!body || !body->IsSleeping() || d->GetTransform().Position().y >= 0.45f) return false;
    }
    return true;
}

// Dereferences every die, so BakeThrow checks for nulls before the first call.
std::array<DiePose, 6> Poses(const std::array<GameObject*, 6>& dice) {
    std::array<DiePose, 6> out;
    for (std::size_t i = 0; i < 6; ++i)
        out[i] = {dice[i]->GetTransform().Position(), dice[i]->GetTransform().Rotation()};
    return out;
}
} // namespace

std::optional<RecordedThrow> BakeThrow(std::uint32_t seed, const ThrowBakeLimits& limits) {
    ManualClock clock;
    HeadlessDevice device;
    World world(WorldOptions{.clock = &clock, .device = &device, .seed = seed});
    RegisterScenes(world, GameContext{});
    world.LoadSceneNow(scene::kLocalTable);
    world.Advance(0.1, 0.02); // the table starts: walls placed, camera set
    auto* handler = world.FindObjectOfType<ThrowController>();
    if (!handler) throw std::runtime_error("the table scene has no throw controller");
    handler->RequestThrow();
    const auto& dice = handler->ThrownDice();
    for (GameObject* d : dice)
        if (!d) throw std::runtime_error("the throw made no dice");

    RecordedThrow t;
    t.seed = seed;
    // Pose 0 is the moment of the throw, before any further physics step.
    t.poses.push_back(Poses(dice));
    constexpr Micros kStep = World::kFixedStep; // one physics step a frame
    const int stepsPerPose = static_cast<int>(RecordedThrows::kPoseMicros / kStep);
    const int maxSteps = static_cast<int>(limits.settleSeconds * 1e6 / static_cast<double>(kStep));
    for (int step = 1; step <= maxSteps; ++step) {
        world.Advance(MicrosToSeconds(kStep), MicrosToSeconds(kStep));
        if (step % stepsPerPose == 0) t.poses.push_back(Poses(dice));
        // Tested after every step, not just at sampled ones, so the recording ends on the step
        // where the dice come to rest.
        if (AllFlatAndAsleep(dice)) {
            // Keeps the resting pose without storing it twice: with 3 steps per pose and rest at
            // step 7, poses come from steps 0, 3, 6 and 7, so the last interval can be shorter.
            if (step % stepsPerPose != 0) t.poses.push_back(Poses(dice));
            for (std::size_t i = 0; i < 6; ++i)
                t.faceUp[i] = FaceUp(dice[i]->GetTransform().Rotation());
            return t;
        }
    }
    return std::nullopt;
}

RecordedThrows BakeThrows(std::size_t count, const ThrowBakeLimits& limits) {
    RecordedThrows out;
    for (std::uint32_t seed = 1; out.throws.size() < count; ++seed) {
        // Bounds the search: for a count of 2, seeds 1 to 200 are tried and 201 throws. A count of
        // 0 never enters the loop.
        if (seed > 100 * count) throw std::runtime_error("too few throws settle within the limit");
        if (auto t = BakeThrow(seed, limits)) out.throws.push_back(std::move(*t));
    }
    return out;
}

} // namespace velkoda::bake
