#pragma once
// The online table in a real window (Xvfb) on the manual clock, as player 1
// or 2 of a room in the in-memory database, with its own data folder.
#include "../support/OnlineSeat.h"
#include "platform/device/WindowDevice.h"
#include "platform/engine/World.h"
#include "scenes/Scenes.h"
#include "table/RecordedThrows.h"

#include <filesystem>
#include <memory>
#include <string>

namespace velkoda::render {

struct OnlineTableWindow {
    std::unique_ptr<Device> device;
    ManualClock clock;
    std::filesystem::path dir;
    std::unique_ptr<World> world;
    testing::MemoryDatabase db;
    testing::SignedInStub auth;
    GameContext context;

    // height: the window's, 540 wide; recordings: the throws the table can play (none by default).
    OnlineTableWindow(int player, int height, std::shared_ptr<const RecordedThrows> recordings = nullptr) {
        WindowOptions o;
        o.assetDir = VELKODA_ASSET_DIR;
        o.vsync = false;
        o.height = height;
        device = CreateWindowDevice(o);
        if (!device) return;
        dir = std::filesystem::temp_directory_path() / ("velkoda-render-online-" + std::to_string(player));
        std::filesystem::create_directories(dir);
        world = std::make_unique<World>(
            WorldOptions{.clock = &clock, .device = device.get(), .dataDir = dir.string(), .seed = 3});
        context.recordings = std::move(recordings);
        context.online.database = &db;
        context.online.auth = &auth;
        RegisterScenes(*world, context);
        db.Attach(*world);
        testing::SeatAtOnlineTable(*world, db, player);
        world->LoadSceneNow("Anline");
        world->Frame();
    }
    ~OnlineTableWindow() {
        world.reset();
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
};

} // namespace velkoda::render
