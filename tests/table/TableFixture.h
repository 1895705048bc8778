#pragma once
// A headless world on the manual clock, seeded, with the table scenes and
// real physics.
#include "platform/engine/PhysicsGlue.h"
#include "platform/engine/Rigidbody.h"
#include "platform/engine/World.h"
#include "scenes/Scenes.h"
#include "table/TableLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace velkoda::testing {

inline WorldOptions TableOptions(ManualClock& clock, HeadlessDevice& device, std::uint32_t seed) {
    WorldOptions o;
    o.clock = &clock;
    o.device = &device;
    o.seed = seed;
    return o;
}

struct TableWorld {
    explicit TableWorld(std::uint32_t seed = 20261223) : world(TableOptions(clock, device, seed)) {
        RegisterScenes(world, context);
    }
    // On a screen of `width` x `height` pixels.
    TableWorld(std::uint32_t seed, int width, int height)
        : device(width, height), world(TableOptions(clock, device, seed)) {
        RegisterScenes(world, context);
    }
    void Load(const std::string& scene) {
        world.LoadSceneNow(scene);
        world.Frame();
        // The scene start's 200 ms block moved the clock on; let the next
        // frame take that step so tests start from a quiet table.
        world.Frame();
    }
    // Frames of 1/60 s; the manual clock moves only when told.
    void Tick(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            world.Advance(1.0 / 60.0);
    }
    GameObject& Get(const std::string& name) {
        GameObject* o = world.Find(name);
        EXPECT_NE(o, nullptr) << name;
        return *o;
    }
    template <class T> T& Comp(const std::string& name) {
        T* c = Get(name).GetComponent<T>();
        EXPECT_NE(c, nullptr) << name;
        return *c;
    }
    // The six dice "Dice 1" to "Dice 6", or nulls.
    std::array<GameObject*, 6> Dice() {
        std::array<GameObject*, 6> out{};
        for (int i = 0; i < 6; ++i)
            out[static_cast<std::size_t>(i)] = world.Find("Dice " + std::to_string(i + 1));
        return out;
    }
    // Inside the walls, above the cloth.
    static bool OnTable(const GameObject& die) {
        Vec3 p = die.GetTransform().Position();
        return std::fabs(p.x) < table::TableLayout::kHalfX && std::fabs(p.z) < table::TableLayout::kHalfZ &&
               p.y > 0.3f && p.y < table::TableLayout::kLidY;
    }

    ManualClock clock;
    HeadlessDevice device;
    GameContext context;
    World world;
};

} // namespace velkoda::testing
