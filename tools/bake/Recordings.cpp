#include "Recordings.h"

#include "online/RecordedThrows.h"
#include "platform/engine/World.h"
#include "scenes/Scenes.h"
#include "table/ButtonHandler.h"

#include <memory>
#include <stdexcept>

namespace velkoda::bake {

namespace {

online::RecordedThrow RecordOne(unsigned seed, double seconds) {
    ManualClock clock;
    HeadlessDevice device;
    GameContext context;
    WorldOptions o;
    o.clock = &clock;
    o.device = &device;
    o.seed = seed;
    World world(o);
    RegisterScenes(world, context);
    world.LoadSceneNow("Lawkal");
    world.Frame();
    world.Frame();
    GameObject* manager = world.Find("GameManager");
    ButtonHandler* bh = manager ? manager->GetComponent<ButtonHandler>() : nullptr;
    if (!bh) throw std::runtime_error("the local table has no throw controller");
    bh->ButtonClicked();

    auto pose = [&] {
        std::array<online::DiePose, 6> frame{};
        for (std::size_t i = 0; i < 6; ++i) {
            GameObject* d = bh->ThrownDice()[i];
            if (!d) throw std::runtime_error("the throw made fewer than six dice");
            frame[i] = {d->GetTransform().Position(), d->GetTransform().Rotation()};
        }
        return frame;
    };
    online::RecordedThrow t;
    t.frames.push_back(pose());
    const int steps = static_cast<int>(seconds / online::RecordedThrows::kStepSeconds + 0.5);
    for (int s = 0; s < steps; ++s) {
        world.Advance(online::RecordedThrows::kStepSeconds, online::RecordedThrows::kStepSeconds);
        t.frames.push_back(pose());
    }
    return t;
}

// Frames after the dice came to rest repeat the last one: the clip holds its
// last key, so they are dropped (compared as stored, after rounding).
void TrimRest(online::RecordedThrows& all) {
    for (auto& t : all.throws) {
        while (t.frames.size() > 1 && t.frames[t.frames.size() - 2] == t.frames.back()) t.frames.pop_back();
    }
}

} // namespace

std::string bakeRecordings(const RecordingOptions& options) {
    online::RecordedThrows all;
    for (int k = 0; k < options.count; ++k)
        all.throws.push_back(RecordOne(options.firstSeed + static_cast<unsigned>(k), options.seconds));
    // Round through the stored form first, so what is trimmed and read face up
    // is exactly what every phone plays.
    auto stored = online::RecordedThrows::Decode(all.Encode());
    if (!stored) throw std::runtime_error("the recordings did not survive their own encoding");
    TrimRest(*stored);
    for (auto& t : stored->throws)
        for (std::size_t i = 0; i < 6; ++i) t.faceUp[i] = online::FaceUp(t.frames.back()[i].rotation);
    return stored->Encode();
}

} // namespace velkoda::bake
