// The real local table in the window: a throw, the top view once the dice
// rest, and for every die the symbol the game reads as its upper face must
// be the one on screen where that die lies.
#include "ImageCheck.h"
#include "platform/device/WindowDevice.h"
#include "platform/engine/Scene3D.h"
#include "platform/engine/World.h"
#include "scenes/Scenes.h"
#include "table/FaceReader.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace velkoda {
namespace {

using render::Rgb;

// The six symbols' main colours, in face order (the baked atlas).
const Rgb kSymbol[6] = {{240, 170, 60}, {80, 125, 215}, {150, 95, 210},
                        {225, 80, 95},  {85, 170, 90},  {50, 160, 160}};

// Reads the symbol in a square of 2 * half + 1 pixels a side around the centre: each coloured
// pixel votes for the nearest entry of kSymbol, and the most votes win. Returns the face as 1 to
// 6, or -1 when no pixel was coloured enough to vote.
int SymbolAt(const render::Picture& p, int cx, int cy, int half) {
    double votes[6] = {};
    for (int y = cy - half; y <= cy + half; ++y)
        for (int x = cx - half; x <= cx + half; ++x) {
            if (x < 0 || y < 0 || x >= p.width || y >= p.height) continue;
            Rgb c = p.At(x, y);
            int mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
            // A pixel votes only if its channels differ by 60 or more: {200, 190, 150} differs by
            // 50 and is skipped, {50, 160, 160} by 110 and counts.
            if (mx < 60 || mx - mn < 60) continue; // ivory, outline, shadow
            int best = 0;
            for (int k = 1; k < 6; ++k)
                if (render::ChromaDistance(c, kSymbol[k]) < render::ChromaDistance(c, kSymbol[best]))
                    best = k;
            votes[best] += 1;
        }
    int best = 0;
    for (int k = 1; k < 6; ++k)
        if (votes[k] > votes[best]) best = k;
    // With no votes best is still 0, which would read as face 1; the check turns that into -1.
    return votes[best] > 0 ? best + 1 : -1;
}

TEST(RenderTable, TopViewShowsTheFacesTheGameReads) {
    // Without the atlas the dice would not carry the colours kSymbol lists, so there is nothing to
    // compare.
    if (!std::filesystem::exists(std::string(VELKODA_ASSET_DIR) + "/dice/die_atlas.png"))
        GTEST_SKIP() << "no baked die atlas";
    WindowOptions wo;
    wo.assetDir = VELKODA_ASSET_DIR;
    wo.vsync = false;
    auto device = CreateWindowDevice(wo);
    ASSERT_TRUE(device);
    ManualClock clock;
    auto dir = std::filesystem::temp_directory_path() / "velkoda-render-table";
    // Declared after the device and the clock it points to, so it is destroyed before them.
    World world({.clock = &clock, .device = device.get(), .dataDir = dir.string(), .seed = 11});
    GameContext context;
    RegisterScenes(world, context);
    world.LoadSceneNow("Lawkal");
    world.Frame();
    // The order matters: the throw comes first and gets 6.0 for the dice to come to rest, then the
    // top view gets 0.5 to take over.
    for (const char* control : {"ScreenClickBtn", "TopViewButton"}) {
        GameObject* o = world.Find(control);
        ASSERT_NE(o, nullptr) << control;
        Rect r = o->GetComponent<UiRect>()->ScreenRect();
        world.Tap(r.CenterX(), r.CenterY());
        world.Advance(control == std::string("ScreenClickBtn") ? 6.0 : 0.5);
    }
    // The world is not advanced after this shot, so the positions and faces read below belong to
    // the same moment as the picture.
    std::string shot = std::string(VELKODA_RENDER_OUT) + "/table-top.png";
    ASSERT_TRUE(device->Screenshot(shot));
    render::Picture p;
    ASSERT_TRUE(p.Load(shot));

    Camera* cam = Camera::Main(world);
    // The mapping to pixels below has no division by depth, so it holds only for an orthographic
    // camera.
    ASSERT_TRUE(cam && cam->orthographic) << "the top view is orthographic";
    const Transform& ct = cam->GetTransform();
    const float size = cam->orthographicSize, aspect = cam->Aspect();
    int seen = 0;
    for (int i = 1; i <= 6; ++i) {
        GameObject* die = world.Find("Dice " + std::to_string(i));
        ASSERT_NE(die, nullptr);
        int face = die->GetComponent<FaceReader>()->UpFace();
        Vec3 local = ct.Rotation().Inverse() * (die->GetTransform().Position() - ct.Position());
        // Camera space runs from -size * aspect to size * aspect across and from -size to size
        // upwards, while picture rows count down, hence the 1 - in sy. With size 5 and height 960,
        // local.y = 2.5 lands on row 240.
        int sx = static_cast<int>((local.x / (size * aspect) + 1) / 2 * static_cast<float>(p.width));
        int sy = static_cast<int>((1 - (local.y / size + 1) / 2) * static_cast<float>(p.height));
        // Three tenths of the die's edge in pixels, which keeps the square well inside the face
        // even when the die is turned. An edge of 0.8 with size 5 and height 960 is about 77
        // pixels, so half is 23.
        int half = static_cast<int>(die->GetTransform().LossyScale().x / (2 * size) *
                                    static_cast<float>(p.height) * 0.3f);
        if (sx < half || sy < half || sx >= p.width - half || sy >= p.height - half) continue; // off screen
        ++seen;
        EXPECT_EQ(SymbolAt(p, sx, sy, half), face) << "Dice " << i << " at " << sx << "," << sy;
    }
    // Dice too near the picture's edge are skipped above, and this allows only one of the six to
    // be.
    EXPECT_GE(seen, 5);

    // The table's colour: the cloth's material as the scene gives it (its
    // texture's average, or plain white when the texture is missing, times
    // its tint), where no die lies on it.
    GameObject* sheet = world.Find("Sheet");
    ASSERT_NE(sheet, nullptr);
    auto* cloth = sheet->GetComponent<MeshRenderer>();
    ASSERT_NE(cloth, nullptr);
    Rgb want{255, 255, 255};
    render::Picture tex;
    if (tex.Load(std::string(VELKODA_ASSET_DIR) + "/" + cloth->material))
        want = render::AverageColour(tex, {0, 0, tex.width, tex.height});
    want = {static_cast<int>(want.r * cloth->color.r), static_cast<int>(want.g * cloth->color.g),
            static_cast<int>(want.b * cloth->color.b)};
    // The same projection as for the dice; inside the lambda, world is the point and hides the
    // World.
    auto toScreen = [&](Vec3 world) {
        Vec3 l = ct.Rotation().Inverse() * (world - ct.Position());
        return std::pair<int, int>{
            static_cast<int>((l.x / (size * aspect) + 1) / 2 * static_cast<float>(p.width)),
            static_cast<int>((1 - (l.y / size + 1) / 2) * static_cast<float>(p.height))};
    };
    Vec3 c = sheet->GetTransform().Position(), half = sheet->GetTransform().LossyScale() * 0.5f;
    int clear = 0, matching = 0;
    // Nine steps each way, 81 points, kept off the cloth's rim. The bound is 0.81 so that rounding
    // in the repeated additions does not lose the step at 0.8.
    for (float fx = -0.8f; fx <= 0.81f; fx += 0.2f)
        for (float fz = -0.8f; fz <= 0.81f; fz += 0.2f) {
            Vec3 at = c + Vec3{half.x * fx, half.y, half.z * fz};
            bool underDie = false;
            for (int i = 1; i <= 6; ++i) {
                Vec3 d = world.Find("Dice " + std::to_string(i))->GetTransform().Position() - at;
                // Distance is measured flat, without height: a die 0.6 away in both x and z gives
                // 0.72, under 0.81, so the point is dropped.
                underDie = underDie || d.x * d.x + d.z * d.z < 0.9f * 0.9f;
            }
            auto [sx, sy] = toScreen(at);
            if (underDie || sx < 0 || sy < 0 || sx >= p.width || sy >= p.height) continue;
            // The table's controls and hints are drawn over the cloth.
            bool underUi = false;
            // UI rectangles are in canvas units, so pixels are divided by the scale: at 1.5, pixel
            // 300 is 200.
            const float cs = world.CanvasScale();
            for (GameObject* o : world.AllObjects()) {
                auto* r = o->GetComponent<UiRect>();
                // Only active objects with an image or a label can hide the cloth; bare layout
                // rectangles would rule out points for nothing.
                if (!r || !o->ActiveInHierarchy() || (!o->GetComponent<Image>() && !o->GetComponent<Label>()))
                    continue;
                underUi = underUi ||
                          r->ScreenRect().Contains(static_cast<float>(sx) / cs, static_cast<float>(sy) / cs);
            }
            if (underUi) continue;
            ++clear;
            Rgb got = p.At(sx, sy);
            // The floor of 1.0 prevents a division by zero when the expected colour is black.
            double ratio = render::Brightness(got) / std::max(1.0, render::Brightness(want));
            // Hue is held tightly and brightness loosely, since lighting changes the latter: an
            // expected 100 may show as anything between 55 and 130.
            if (render::ChromaDistance(got, want) < 0.08 && ratio > 0.55 && ratio < 1.3) ++matching;
        }
    // With no clear points the next check would be 0 >= 0 and pass without having looked at the
    // cloth.
    ASSERT_GT(clear, 0);
    EXPECT_GE(matching, clear * 8 / 10) << matching << " of " << clear << " points show the cloth's colour";
}

} // namespace
} // namespace velkoda
