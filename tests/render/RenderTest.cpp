// The real window under Xvfb (Mesa software GL): what must be on screen
// after a frame of the demo table, read back from screenshots.
#include "DemoTable.h"
#include "ImageCheck.h"
#include "platform/device/WindowDevice.h"
#include "platform/engine/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace velkoda {
namespace {

using render::Box;
using render::Picture;
using render::Rgb;

const std::string kOut = VELKODA_RENDER_OUT;

struct Window {
    std::unique_ptr<Device> device;
    ManualClock clock;
    std::unique_ptr<World> world;

    explicit Window(const std::string& assets = VELKODA_ASSET_DIR) {
        WindowOptions o;
        o.assetDir = assets;
        o.vsync = false;
        device = CreateWindowDevice(o);
        if (!device) return;
        WorldOptions wo;
        wo.clock = &clock;
        wo.device = device.get();
        wo.seed = 1;
        world = std::make_unique<World>(wo);
    }
    Picture Shot(const std::string& name) {
        world->Advance(0.1);
        std::string path = kOut + "/" + name + ".png";
        EXPECT_TRUE(device->Screenshot(path));
        Picture p;
        EXPECT_TRUE(p.Load(path)) << path;
        return p;
    }
};

// What a die's top face looks like from above: ivory.
bool Ivory(Rgb c) {
    return c.r > 180 && c.g > 170 && c.b > 130 && c.r + c.g + c.b > 560;
}

Rgb FloorColour(const std::string& assets) {
    Picture tex;
    if (!tex.Load(assets + "/themes/theme0_floor.png")) return {255, 255, 255}; // the plain-white fallback
    return render::AverageColour(tex, {0, 0, tex.width, tex.height});
}

void ExpectTopView(const Picture& p, const std::string& assets) {
    ASSERT_EQ(p.width, 540);
    ASSERT_EQ(p.height, 960);
    // The felt between the dice (a strip along the middle, clear of them).
    Rgb floor = render::AverageColour(p, {240, 120, 60, 720});
    Rgb want = FloorColour(assets);
    EXPECT_LT(render::ChromaDistance(floor, want), 0.06) << floor.r << "," << floor.g << "," << floor.b;
    double ratio = render::Brightness(floor) / render::Brightness(want);
    EXPECT_GT(ratio, 0.6);
    EXPECT_LT(ratio, 1.3);
    // Six dice-sized blobs: 0.8 units at 960 / 8.4 pixels a unit, about 91 px a side.
    const double side = 0.8 * 960 / (2 * demo::kHalfZ);
    int dice = 0;
    for (int area : render::BlobAreas(p, Ivory))
        if (area > side * side * 0.3 && area < side * side * 1.3)
            ++dice;
        else
            EXPECT_LT(area, side * side * 0.05) << "a blob that is no die";
    EXPECT_EQ(dice, 6);
}

TEST(Render, TopViewShowsTheFeltAndSixSettledDice) {
    Window w;
    ASSERT_TRUE(w.device) << "no window (run under xvfb-run)";
    demo::BuildDemoTable(*w.world, {.topView = true, .ui = false});
    ExpectTopView(w.Shot("top-view"), VELKODA_ASSET_DIR);
}

TEST(Render, DesktopGlCoreDrawsTheSame) {
    // Where GL ES is missing the device takes GL 3.3 core; the shaders are
    // written for both.
    setenv("VELKODA_GL", "core", 1);
    Window w;
    unsetenv("VELKODA_GL");
    ASSERT_TRUE(w.device);
    demo::BuildDemoTable(*w.world, {.topView = true, .ui = false});
    ExpectTopView(w.Shot("top-view-gl-core"), VELKODA_ASSET_DIR);
}

TEST(Render, MissingAssetsFallBackAndStillDraw) {
    std::string none = kOut + "/no-assets";
    Window w(none);
    ASSERT_TRUE(w.device);
    demo::BuildDemoTable(*w.world, {.topView = true, .ui = true, .floorMaterial = "themes/missing.png"});
    for (GameObject* o : w.world->AllObjects())
        if (auto* img = o->GetComponent<Image>()) img->sprite = "avatars/none.png";
    // Without its texture the floor shows its plain colour.
    w.world->Find("Floor")->GetComponent<MeshRenderer>()->color = Color::Rgba(30, 100, 60);
    Picture withUi = w.Shot("no-assets-ui");
    EXPECT_EQ(withUi.width, 540);
    for (const char* name : {"NamePanel", "Volume", "Throw", "Ready"})
        w.world->Find(name)->SetActive(false);
    Picture p = w.Shot("no-assets");
    // Built-in die atlas: the dice are still there.
    const double side = 0.8 * 960 / (2 * demo::kHalfZ);
    int dice = 0;
    for (int area : render::BlobAreas(p, Ivory))
        if (area > side * side * 0.3 && area < side * side * 1.3) ++dice;
    EXPECT_EQ(dice, 6);
}

// A baked texture that is cut short or damaged is said so in the log once,
// and the picture beside it is drawn instead.
TEST(Render, DamagedBakedTexturesFallBackToTheirPictures) {
    namespace fs = std::filesystem;
    const fs::path from = VELKODA_ASSET_DIR, dir = kOut + "/damaged-textures";
    fs::remove_all(dir);
    for (const char* name : {"themes/theme0_floor", "dice/die_atlas"}) {
        fs::create_directories((dir / name).parent_path());
        for (const char* ext : {".png", ".tex"})
            fs::copy_file(from / (std::string(name) + ext), dir / (std::string(name) + ext));
    }
    fs::resize_file(dir / "themes/theme0_floor.tex", fs::file_size(dir / "themes/theme0_floor.tex") - 1);
    {
        std::fstream atlas(dir / "dice/die_atlas.tex", std::ios::in | std::ios::out | std::ios::binary);
        atlas.seekp(100'000);
        atlas.put('\x5a');
    }
    std::vector<std::string> lines;
    Log::SetSink([&](LogLevel, std::string_view text) { lines.emplace_back(text); });
    {
        Window w(dir.string());
        ASSERT_TRUE(w.device);
        demo::BuildDemoTable(*w.world, {.topView = true, .ui = false});
        ExpectTopView(w.Shot("damaged-textures"), dir.string());
        w.Shot("damaged-textures-again");
    }
    Log::SetSink(nullptr);
    auto said = [&](const std::string& what) {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.find(what) != std::string::npos; });
    };
    EXPECT_EQ(said("theme0_floor.tex: texture file is"), 1);
    EXPECT_EQ(said("die_atlas.tex: texture file is damaged"), 1);
}

TEST(Render, PerspectiveTableWithUiOnTop) {
    Window w;
    ASSERT_TRUE(w.device);
    demo::DemoTable t = demo::BuildDemoTable(*w.world, {});
    Picture p = w.Shot("perspective-ui");
    // The player's name on the name panel, light text on the dark card...
    auto light = [](Rgb c) { return c.r > 200 && c.g > 190 && c.b > 170; };
    EXPECT_GT(render::CountPixels(p, {50, 50, 440, 50}, light), 400);
    // ...cut with an ellipsis: nothing light on the card beside the title box.
    EXPECT_EQ(render::CountPixels(p, {30, 40, 18, 70}, light), 0);
    EXPECT_EQ(render::CountPixels(p, {492, 40, 18, 70}, light), 0);
    // The typed name in the input field: dark bold text on the white field.
    auto dark = [](Rgb c) { return c.r < 110 && c.g < 100 && c.b < 100; };
    EXPECT_GT(render::CountPixels(p, {75, 170, 150, 40}, dark), 150);
    // The disabled button is greyer than the enabled one.
    auto saturation = [](Rgb c) {
        int mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
        return mx ? double(mx - mn) / mx : 0.0;
    };
    Rgb on = render::AverageColour(p, {80, 800, 140, 40}),
        off = render::AverageColour(p, {320, 800, 140, 40});
    EXPECT_GT(saturation(on), 0.5);
    EXPECT_LT(saturation(off), saturation(on) * 0.5);
    // The table is in front of the camera: felt-coloured pixels in the lower middle.
    Rgb want = FloorColour(VELKODA_ASSET_DIR);
    EXPECT_LT(render::ChromaDistance(render::AverageColour(p, {200, 560, 140, 60}), want), 0.1);
    (void)t;
}

TEST(Render, RequestedOrientationTurnsTheWindow) {
    Window w;
    ASSERT_TRUE(w.device);
    demo::BuildDemoTable(*w.world, {.topView = true, .ui = false});
    EXPECT_EQ(w.device->Orientation(), ScreenOrientation::Portrait);
    w.device->RequestOrientation(ScreenOrientation::LandscapeLeft);
    EXPECT_EQ(w.device->ScreenWidth(), 960);
    EXPECT_EQ(w.device->ScreenHeight(), 540);
    EXPECT_EQ(w.device->Orientation(), ScreenOrientation::LandscapeLeft);
    EXPECT_FLOAT_EQ(w.world->CanvasWidth(), 960);
    ScreenArea window, display;
    ASSERT_TRUE(WindowPlace(*w.device, window, display));
    EXPECT_GE(window.x, display.x);
    EXPECT_GE(window.y, display.y);
    EXPECT_LE(window.x + window.width, display.x + display.width)
        << "the turned window reaches past the screen";
    EXPECT_LE(window.y + window.height, display.y + display.height);
    Picture p = w.Shot("landscape");
    EXPECT_EQ(p.width, 960);
    EXPECT_EQ(p.height, 540);
    w.device->RequestOrientation(ScreenOrientation::Portrait);
    EXPECT_EQ(w.device->ScreenWidth(), 540);
}

// A short tone as a WAV file, so the sound path is tested without baked assets.
void WriteTone(const std::string& path) {
    const int rate = 22050, n = rate / 5;
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f.write("RIFF", 4), u32(36 + n * 2), f.write("WAVEfmt ", 8), u32(16), u16(1), u16(1), u32(rate),
        u32(rate * 2), u16(2), u16(16), f.write("data", 4), u32(n * 2);
    for (int i = 0; i < n; ++i)
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(8000 * std::sin(i * 0.06))));
}

// Plays sounds in a window whose mix SDL's "disk" audio driver writes to a
// file, and returns the mixed 16-bit samples.
std::vector<std::int16_t> Mixed(const std::string& assets, const std::function<void(Device&)>& play) {
    std::string out = kOut + "/mixed.raw";
    std::filesystem::remove(out);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    {
        Window w(assets);
        EXPECT_TRUE(w.device);
        if (w.device) play(*w.device);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
    unsetenv("SDL_AUDIODRIVER");
    std::ifstream f(out, std::ios::binary);
    std::vector<char> data((std::istreambuf_iterator<char>(f)), {});
    std::vector<std::int16_t> samples;
    for (std::size_t i = 0; i + 1 < data.size(); i += 2)
        samples.push_back(static_cast<std::int16_t>((static_cast<unsigned char>(data[i + 1]) << 8) |
                                                    static_cast<unsigned char>(data[i])));
    return samples;
}

TEST(Render, SoundsPlayThroughTheMixer) {
    std::string assets = kOut + "/sound-assets";
    std::filesystem::create_directories(assets + "/sounds");
    WriteTone(assets + "/sounds/tone.wav");
    auto samples = Mixed(assets, [](Device& d) {
        d.PlaySound("sounds/missing.wav", 1, 1); // silently nothing
        d.PlaySound("sounds/tone.wav", 0.8f, 1.3f);
        d.PlaySound("sounds/tone.wav", 0.5f, 1.0f);
    });
    long loud = std::count_if(samples.begin(), samples.end(), [](int s) { return std::abs(s) > 1000; });
    EXPECT_GT(loud, 1000) << samples.size() << " samples mixed";
}

TEST(Render, KnocksOfSixDiceAtOnceNeverClip) {
    if (!std::filesystem::exists(std::string(VELKODA_ASSET_DIR) + "/sounds/knock.wav"))
        GTEST_SKIP() << "no baked sounds";
    // The worst case: the six dice hit the cloth in the same instant, as
    // loud as a knock gets and at one pitch, so the peaks add up; a click on top.
    auto samples = Mixed(VELKODA_ASSET_DIR, [](Device& d) {
        for (int i = 0; i < 6; ++i)
            d.PlaySound("sounds/knock.wav", 1, 1.45f);
        d.PlaySound("sounds/click.wav", 1, 1);
    });
    long full = 0;
    int peak = 0;
    for (int s : samples) {
        full += s >= 32767 || s <= -32768;
        peak = std::max(peak, std::abs(s));
    }
    EXPECT_EQ(full, 0) << "samples at full scale";
    EXPECT_GT(peak, 32768 / 2) << "the knocks are still heard";
}

} // namespace
} // namespace velkoda
