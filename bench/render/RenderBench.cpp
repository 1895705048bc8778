// Frame time of the table while the dice roll, with and without the
// renderer (the headless device vs the window under Xvfb/llvmpipe), and the
// time from start to the first frame on screen (the real game, started
// as a player starts it, and the demo table in this process). A timed
// driver; run it under xvfb-run for the window figures:
//   xvfb-run -a -s "-screen 0 1280x1024x24" velkoda_render_bench [--frames N]
//       [--startup-runs N] [--startup-only]
#include "DemoTable.h"
#include "StartupRuns.h"
#include "TextureLoads.h"
#include "platform/device/WindowDevice.h"
#include "scenes/Scenes.h"

#include <filesystem>
#include <thread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

using namespace velkoda;
using Wall = std::chrono::steady_clock;

namespace {

double Ms(Wall::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Figures {
    double mean = 0, median = 0, p95 = 0;
};

Figures Measure(Device& device, bool ui, int frames) {
    ManualClock clock;
    World world({.clock = &clock, .device = &device, .seed = 1});
    demo::BuildDemoTable(world, {.rolling = true, .ui = ui});
    for (int i = 0; i < 30; ++i) { // warm up: textures, text, shaders
        clock.AdvanceBy(16'667);
        world.Frame();
    }
    std::vector<double> ms;
    for (int i = 0; i < frames; ++i) {
        clock.AdvanceBy(16'667);
        auto t0 = Wall::now();
        world.Frame();
        ms.push_back(Ms(Wall::now() - t0));
    }
    Figures f;
    for (double v : ms)
        f.mean += v / static_cast<double>(ms.size());
    std::sort(ms.begin(), ms.end());
    f.median = ms[ms.size() / 2];
    f.p95 = ms[ms.size() * 95 / 100];
    return f;
}

// The real local table: a throw every 3 s (past the 2 s guard); every
// frame has six dice in flight or settling, with physics, UI and rendering.
Figures MeasureTable(Device& device, int frames) {
    ManualClock clock;
    auto dir = std::filesystem::temp_directory_path() / "velkoda-render-bench";
    std::vector<double> ms;
    {
        World world({.clock = &clock, .device = &device, .dataDir = dir.string(), .seed = 11});
        GameContext context;
        RegisterScenes(world, context);
        world.LoadSceneNow("Lawkal");
        world.Frame();
        for (int i = 0; i < frames; ++i) {
            if (i % 180 == 0)
                if (GameObject* b = world.Find("ScreenClickBtn")) {
                    Rect r = b->GetComponent<UiRect>()->ScreenRect();
                    world.Tap(r.CenterX(), r.CenterY());
                }
            clock.AdvanceBy(16'667);
            const auto drawn = device.FramesDrawn();
            auto t0 = Wall::now();
            world.Frame();
            // Frames of dice at rest are not drawn; count those that were
            // (headless: every frame).
            if (device.FramesDrawn() != drawn || !device.HasWindow()) ms.push_back(Ms(Wall::now() - t0));
        }
    }
    std::filesystem::remove_all(dir);
    Figures f;
    for (double v : ms)
        f.mean += v / static_cast<double>(ms.size());
    std::sort(ms.begin(), ms.end());
    f.median = ms[ms.size() / 2];
    f.p95 = ms[ms.size() * 95 / 100];
    return f;
}

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t); // every thread, the software GL's too
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The real game on the real clock at 60 frames a second, nobody touching
// it: the share of one core it takes, and the frames it draws a second.
void IdleCpu(Device& device, const char* scene, bool settleDice, double seconds) {
    auto dir = std::filesystem::temp_directory_path() / "velkoda-render-bench-idle";
    {
        World world({.device = &device, .dataDir = dir.string(), .seed = 3});
        GameContext context;
        RegisterScenes(world, context);
        world.Prefs().SetString("ACInfo", "F,2,Rure");
        world.LoadSceneNow(scene);
        auto run = [&](double s) {
            auto next = Wall::now();
            const auto end =
                next + std::chrono::duration_cast<Wall::duration>(std::chrono::duration<double>(s));
            while (Wall::now() < end) {
                world.Frame();
                next += std::chrono::microseconds(16'667);
                std::this_thread::sleep_until(next);
            }
        };
        run(0.2);
        if (settleDice)
            if (GameObject* b = world.Find("ScreenClickBtn")) {
                Rect r = b->GetComponent<UiRect>()->ScreenRect();
                world.Tap(r.CenterX(), r.CenterY());
            }
        run(settleDice ? 7 : 4); // the opening animations, or the throw, are over
        const double cpu0 = CpuSeconds();
        const auto drawn0 = device.FramesDrawn();
        run(seconds);
        const double cpu = CpuSeconds() - cpu0;
        std::printf("%-44s %5.1f %% of one core, %4.1f frames drawn a second\n",
                    (std::string("still ") + scene + (settleDice ? ", dice at rest" : "")).c_str(),
                    100 * cpu / seconds, static_cast<double>(device.FramesDrawn() - drawn0) / seconds);
    }
    std::filesystem::remove_all(dir);
}

void Print(const char* what, const Figures& f) {
    std::printf("%-44s mean %7.3f ms  median %7.3f ms  p95 %7.3f ms\n", what, f.mean, f.median, f.p95);
}

} // namespace

int main(int argc, char** argv) {
    auto start = Wall::now();
    int frames = 600, startupRuns = 11;
    bool startupOnly = false;
    std::string assets = VELKODA_ASSET_DIR;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (!std::strcmp(argv[i], "--frames") && hasValue)
            frames = std::max(10, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--assets") && hasValue)
            assets = argv[++i];
        else if (!std::strcmp(argv[i], "--startup-runs") && hasValue)
            startupRuns = std::max(0, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--startup-only"))
            startupOnly = true;
    }
    if (startupRuns > 0 && std::getenv("DISPLAY"))
        bench::MeasureStartup(VELKODA_GAME_EXE, assets, startupRuns);
    if (startupOnly) return 0;
    start = Wall::now();

    // In this process: the window, then the demo table's first frame (its
    // textures, the 3D shaders, the software GL's first draws).
    WindowOptions wo;
    wo.assetDir = assets;
    wo.vsync = false; // measure the work, not the display
    auto window = CreateWindowDevice(wo);
    const auto opened = Wall::now();
    if (window) {
        ManualClock clock;
        World world({.clock = &clock, .device = window.get(), .seed = 1});
        demo::BuildDemoTable(world, {.rolling = true, .ui = true});
        world.Frame();
        std::printf(
            "in this process: window and GL %.1f ms, then the demo table's first frame (3D + UI) %.1f ms\n",
            Ms(opened - start), Ms(Wall::now() - opened));
        bench::MeasureTextureLoads(assets);
    } else {
        std::printf("no window: only the headless figures (run under xvfb-run)\n");
    }

    std::printf("%d frames each, six dice rolling, 540x960:\n", frames);
    HeadlessDevice headless;
    Print("local table (Lawkal), headless", MeasureTable(headless, frames));
    if (window) Print("local table (Lawkal), window, frames drawn", MeasureTable(*window, frames));
    Print("demo table, headless (no renderer)", Measure(headless, true, frames));
    if (window) {
        Print("demo table, window, 3D only", Measure(*window, false, frames));
        Print("demo table, window, 3D + UI", Measure(*window, true, frames));
        std::printf("idle, real clock, 60 frames a second, 5 s each:\n");
        IdleCpu(*window, "MainScene", false, 5);
        IdleCpu(*window, "Lawkal", true, 5);
    }
    return 0;
}
