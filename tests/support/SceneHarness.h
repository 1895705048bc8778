/*
 * Sets up a headless world that moves only when a test drives it. A test loads a scene, acts
 * through taps and typed text or advances the world itself, then reads objects, preferences and
 * scene requests back.
 */
#pragma once
// A game world on a manual clock with a temporary app data folder and the
// game's scenes registered, for scene tests.
#include "platform/engine/Files.h"
#include "platform/engine/Ui.h"
#include "platform/engine/World.h"
#include "scenes/Scenes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace velkoda::testing {

class SceneHarness {
  public:
    explicit SceneHarness(std::uint32_t seed = 1) {
        // The random number and the seed keep harnesses that run side by side out of each other's
        // folders.
        dir_ = std::filesystem::temp_directory_path() /
               ("velkoda-scene-" + std::to_string(std::random_device{}()) + std::to_string(seed));
        std::filesystem::create_directories(dir_);
        world = std::make_unique<World>(
            WorldOptions{.clock = &clock, .device = &device, .dataDir = dir_.string(), .seed = seed});
        RegisterScenes(*world, context);
    }
    ~SceneHarness() {
        // The world goes first, so nothing in it can still use a file when the folder is removed.
        world.reset();
        std::filesystem::remove_all(dir_);
    }

    void Load(const std::string& scene) {
        world->LoadSceneNow(scene);
        world->Frame();
    }
    // Taps the centre of the active control `name`, as a finger would.
    void Click(const std::string& name) {
        GameObject* o = world->Find(name);
        ASSERT_NE(o, nullptr) << "no active " << name;
        Rect r = o->GetComponent<UiRect>()->ScreenRect();
        // The hit test must return the control itself; a control lying under another one fails
        // here instead of passing the tap on.
        ASSERT_EQ(world->PointerTargetAt(r.CenterX(), r.CenterY()), o) << name << " is covered";
        world->Tap(r.CenterX(), r.CenterY());
        world->Frame();
    }
    void Type(const std::string& field, const std::string& text) {
        // TypeText names no field, so the click has to come first to choose it.
        Click(field);
        world->TypeText(text);
    }
    bool Active(const std::string& name) const { return world->Find(name) != nullptr; }
    std::string Path(const char* file) const { return world->DataPath(file); }
    std::string LastRequest() const {
        return world->SceneRequests().empty() ? std::string() : world->SceneRequests().back();
    }

    ManualClock clock;
    HeadlessDevice device{540, 960};
    GameContext context;
    std::unique_ptr<World> world;

  private:
    std::filesystem::path dir_;
};

} // namespace velkoda::testing
