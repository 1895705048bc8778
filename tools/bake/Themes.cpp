#include "Assets.h"
#include "DieFace.h"
#include "Noise.h"

#include <string>

namespace velkoda::bake {

namespace {

constexpr int kFloorSize = 512;
constexpr int kThemeCount = 4;

float unitX(int x) {
    return static_cast<float>(x) / kFloorSize;
}

// Noise with fx by fy cells over the tile (u, v in 0..1): it repeats exactly
// once per tile, so the floors tile without seams.
float noise(float u, float v, int fx, int fy, std::uint32_t seed) {
    return tileNoise(u * static_cast<float>(fx), v * static_cast<float>(fy), fx, fy, seed);
}
float fbm(float u, float v, int fx, int fy, int octaves, std::uint32_t seed) {
    return tileFbm(u * static_cast<float>(fx), v * static_cast<float>(fy), fx, fy, octaves, seed);
}

Color felt(int x, int y, Color base, std::uint32_t seed) {
    const float u = unitX(x), v = unitX(y);
    const float mottle = fbm(u, v, 8, 8, 4, seed) - 0.5f;
    // Short fibres: noise stretched one way, then the other, woven together.
    const float fibreA = noise(u, v, 256, 32, seed + 7) - 0.5f;
    const float fibreB = noise(u, v, 32, 256, seed + 9) - 0.5f;
    const float grain = hashUnit(x, y, seed + 3) - 0.5f;
    const float shade = 1.0f + 0.16f * mottle + 0.10f * (fibreA + fibreB) + 0.06f * grain;
    return {clamp01(base.r * shade), clamp01(base.g * shade), clamp01(base.b * shade), 1};
}

Color wood(int x, int y) {
    // Four vertical boards per tile, each its own tint, with dark seams.
    const int board = x / (kFloorSize / 4);
    const float bx = static_cast<float>(x % (kFloorSize / 4));
    const float tint = 0.90f + 0.18f * hashUnit(board, 0, 41);
    const float u = unitX(x), v = unitX(y);
    // Long, gently wavering grain lines along the board, with fine streaks.
    const float warp = fbm(u, v, 4, 1, 3, 50 + static_cast<std::uint32_t>(board));
    const float rings =
        0.5f + 0.5f * std::sin(2 * kPi * (u * 36 + 0.37f * static_cast<float>(board) + warp * (1.6f + tint)));
    const float fine = noise(u, v, 256, 4, 60) - 0.5f;
    const float knot = smoothstep(0.55f, 0.75f, fbm(u, v, 8, 4, 3, 70 + static_cast<std::uint32_t>(board)));
    const Color light = rgb(0xB9793F), dark = rgb(0x7A4524);
    Color c = mix(light, dark, clamp01(0.65f * rings + 0.25f * knot + 0.6f * fine + 0.1f));
    c = {c.r * tint, c.g * tint, c.b * tint, 1};
    const float seam = std::min(bx, kFloorSize / 4.0f - 1 - bx);
    const float seamShade = 0.55f + 0.45f * smoothstep(0.0f, 2.5f, seam);
    return {clamp01(c.r * seamShade), clamp01(c.g * seamShade), clamp01(c.b * seamShade), 1};
}

Color slate(int x, int y) {
    const float u = unitX(x), v = unitX(y);
    const float mottle = fbm(u, v, 4, 4, 5, 90);
    const float veinNoise = fbm(u, v, 3, 3, 5, 95);
    const float vein = std::pow(1.0f - std::abs(2 * veinNoise - 1), 24.0f);
    const float grain = hashUnit(x, y, 99) - 0.5f;
    const Color base = mix(rgb(0x2E3338), rgb(0x474E56), mottle);
    const float speckle = noise(u, v, 128, 128, 97) - 0.5f;
    const Color c = mix(base, rgb(0x5E666E), 0.22f * vein + 0.25f * speckle + 0.1f);
    const float shade = 1.0f + 0.07f * grain;
    return {clamp01(c.r * shade), clamp01(c.g * shade), clamp01(c.b * shade), 1};
}

Color floorTexel(int theme, int x, int y) {
    switch (theme) {
    case 0:
        return felt(x, y, rgb(0x1E6B40), 11);
    case 1:
        return wood(x, y);
    case 2:
        return felt(x, y, rgb(0x23548F), 23);
    default:
        return slate(x, y);
    }
}

// A die resting on the card, turned a little, so the player sees the dice on
// that surface.
void restingDie(Canvas& card, int symbol) {
    constexpr int kDiePx = 84;
    Canvas die(kDiePx, kDiePx);
    drawDieFace(die, symbol, {0, 0}, kDiePx, Corners::Round);
    card.setView({128, 128}, 128);
    const Vec2 centre{0.32f, 0.30f};
    const float half = 0.5f * kDiePx / 128, tilt = 0.28f;
    const Shape outline = rotate(roundRect(centre, {half, half}, 0.30f * half), tilt, centre);
    card.shadow(outline, {0.035f, 0.06f}, 7.0f, rgb(0x000000, 0.50f));
    card.fill(outline, [&](Vec2 p) {
        const Vec2 q = rotate(p - centre, -tilt);
        return die.sample((q.x / half + 1) * 0.5f * kDiePx, (q.y / half + 1) * 0.5f * kDiePx);
    });
}

// A rounded card showing the surface at half scale, lit in the middle and
// darker at the rim like a lamp over a table.
Canvas preview(const Canvas& floor, int symbol) {
    Canvas card(256, 256);
    card.setView({128, 128}, 128);
    const Shape shape = roundRect({0, 0}, {0.96f, 0.96f}, 0.22f);
    card.fill(shape, [&](Vec2 p) {
        const int x = std::clamp(static_cast<int>((p.x + 1) * 256), 0, 510);
        const int y = std::clamp(static_cast<int>((p.y + 1) * 256), 0, 510);
        Color acc{0, 0, 0, 0};
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx) {
                const Color t = floor.at(x + dx, y + dy);
                acc = {acc.r + t.r / 4, acc.g + t.g / 4, acc.b + t.b / 4, 1};
            }
        const float lamp = 1.12f - 0.38f * smoothstep(0.2f, 1.35f, length(p - Vec2{-0.1f, -0.15f}));
        return Color{clamp01(acc.r * lamp), clamp01(acc.g * lamp), clamp01(acc.b * lamp), 1};
    });
    // A light bevel at the top edge and a dark one at the bottom.
    card.fill(subtract(shape, offset(translate(shape, {0, 0.02f}), -0.02f)), rgb(0xFFFFFF, 0.22f));
    card.fill(subtract(shape, offset(translate(shape, {0, -0.02f}), -0.02f)), rgb(0x000000, 0.30f));
    restingDie(card, symbol);
    return card;
}

} // namespace

void bakeThemes(AssetWriter& out) {
    for (int t = 0; t < kThemeCount; ++t) {
        Canvas floor(kFloorSize, kFloorSize);
        floor.generate([t](int x, int y) { return floorTexel(t, x, y); });
        out.png("themes/theme" + std::to_string(t) + "_floor.png", floor);
        const int symbolOnPreview[kThemeCount] = {1, 4, 3, 2};
        out.png("themes/theme" + std::to_string(t) + "_preview.png", preview(floor, symbolOnPreview[t]));
    }
}

} // namespace velkoda::bake
