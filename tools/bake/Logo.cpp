#include "Assets.h"
#include "Symbols.h"

#include <string>

namespace velkoda::bake {

namespace {

// Letters are round-capped strokes on a grid where the x-height runs from
// y = 0 to y = 1 (y grows downwards) and ascenders reach kAscender.
constexpr float kStroke = 0.155f;
constexpr float kAscender = -0.50f;
constexpr float kBowl = 0.37f; // radius of round letters' centre line

Shape bowl(float x) {
    return ring({x + 0.5f, 0.5f}, kBowl, kStroke);
}

struct Glyph {
    Shape shape;
    float width;
};

Glyph letterV(float x) {
    const Vec2 a{x + kStroke, kAscender + kStroke}, b{x + 0.50f, 1 - kStroke},
        c{x + 1.0f - kStroke, kAscender + kStroke};
    return {unite(capsule(a, b, kStroke), capsule(b, c, kStroke)), 1.0f};
}

Glyph letterE(float x) {
    const Vec2 c{x + 0.5f, 0.5f};
    // The bowl opens at the lower right; the bar closes it at mid-height.
    const Shape open = arc(c, kBowl, kStroke, -2 * kPi + 0.95f, 0.0f);
    const Shape bar = capsule({x + 0.5f - kBowl, 0.5f}, {x + 0.5f + kBowl, 0.5f}, kStroke * 0.72f);
    return {unite(open, bar), 1.0f};
}

Glyph letterL(float x) {
    return {capsule({x + kStroke, kAscender + kStroke}, {x + kStroke, 1 - kStroke}, kStroke), 2 * kStroke};
}

Glyph letterK(float x) {
    const float s = x + kStroke;
    return {unite({capsule({s, kAscender + kStroke}, {s, 1 - kStroke}, kStroke),
                   capsule({s + 0.04f, 0.62f}, {x + 0.78f, kStroke - 0.02f}, kStroke),
                   capsule({s + 0.22f, 0.46f}, {x + 0.80f, 1 - kStroke}, kStroke)}),
            0.95f};
}

Glyph letterD(float x) {
    const float stem = x + 1 - kStroke;
    return {unite(bowl(x), capsule({stem, kAscender + kStroke}, {stem, 1 - kStroke}, kStroke)), 1.0f};
}

Glyph letterA(float x) {
    const float stem = x + 1 - kStroke;
    return {unite(bowl(x), capsule({stem, kStroke}, {stem, 1 - kStroke}, kStroke)), 1.0f};
}

// The die of the logo on its own: the window icon and the desktop's menu
// icons, drawn at each size rather than scaled so small ones stay crisp.
// `scale` shrinks the die inside the square; `backdrop` fills the square
// first (an icon a launcher may cut to any shape, or one shown on black).
void bakeAppIconAt(AssetWriter& out, int size, const std::string& file, float scale = 1.0f,
                   const Color* backdrop = nullptr) {
    Canvas c(size, size);
    if (backdrop) {
        c.setView({size * 0.5f, size * 0.5f}, size * 0.5f);
        c.fill(roundRect({0, 0}, {1.01f, 1.01f}, 0), *backdrop);
    }
    const float unit = size * 0.5f * scale;
    c.setView({size * 0.5f, size * 0.5f}, unit);
    const Vec2 centre{0, -0.02f};
    const float tilt = -0.22f;
    const Shape die = rotate(roundRect(centre, {0.62f, 0.62f}, 0.20f), tilt, centre);
    c.shadow(offset(die, 0.04f), {0.03f, 0.08f}, size / 40.0f, rgb(0x000000, 0.35f));
    c.fill(offset(die, 0.05f), rgb(0x4A2314));
    c.fill(die, linearGradient(centre + Vec2{-0.5f, -0.6f}, centre + Vec2{0.5f, 0.6f}, rgb(0xFFFBF0),
                               rgb(0xE6D6B4)));
    c.fill(subtract(die, offset(die, -0.06f)), rgb(0xC9B48A, 0.55f), 1.0f);
    drawSymbol(c, 1, {size * 0.5f, size * 0.49f}, size * 0.62f * scale, tilt);
    out.pngOnly(file, c);
}

void bakeAppIcon(AssetWriter& out) {
    for (int size : {48, 64, 128, 256})
        bakeAppIconAt(out, size, "logo/icon-" + std::to_string(size) + ".png");
    bakeAppIconAt(out, 256, "logo/icon.png");
    // The browser build's icons (web/ goes beside the page, not into the
    // game's assets): the installed app's at 192 and 512 pixels, a maskable
    // one whose die keeps inside the circle every launcher leaves (80% of the
    // width) on the splash's backdrop, the home-screen icon iOS asks for
    // (opaque: it shows transparency as black) and the tab's.
    const Color backdrop = rgb(0x221A16);
    bakeAppIconAt(out, 192, "web/icon-192.png");
    bakeAppIconAt(out, 512, "web/icon-512.png");
    bakeAppIconAt(out, 512, "web/icon-maskable-512.png", 0.78f, &backdrop);
    bakeAppIconAt(out, 180, "web/apple-touch-icon.png", 0.92f, &backdrop);
    bakeAppIconAt(out, 32, "web/favicon-32.png");
}

} // namespace

void bakeLogo(AssetWriter& out) {
    Canvas c(1024, 512);
    constexpr float kGap = 0.30f;
    constexpr float kDie = 1.30f; // the die stands in for the "o"

    // Lay the word out: V e l k [die] d a.
    std::vector<Shape> letters;
    float x = 0;
    auto add = [&](Glyph g) {
        letters.push_back(g.shape);
        x += g.width + kGap;
    };
    add(letterV(x));
    x -= 0.08f; // V and e sit closer, as a designer would kern them
    add(letterE(x));
    add(letterL(x));
    add(letterK(x));
    const float dieX = x + kDie * 0.5f - 0.08f;
    x += kDie + kGap - 0.16f;
    add(letterD(x));
    add(letterA(x));
    const float wordWidth = x - kGap;

    const float unit = 104.0f;
    const Vec2 origin{512 - wordWidth * 0.5f * unit, 256 - 0.25f * unit};
    c.setView(origin, unit);
    const Shape word = unite(letters);
    const Vec2 dieCentre{dieX, 0.42f};
    const float dieTilt = -0.22f;
    const Shape die = rotate(roundRect(dieCentre, {kDie * 0.5f, kDie * 0.5f}, 0.26f), dieTilt, dieCentre);

    const Color ink = rgb(0x4A2314);
    const Color extrusion = rgb(0xB4521C);
    const Vec2 depth{0, 0.13f};

    // A warm glow behind everything gives the logo presence on any background.
    c.fill(ellipse({wordWidth * 0.5f, 0.30f}, wordWidth * 0.44f, 1.25f), rgb(0xFFC860, 0.20f), 60.0f);
    c.shadow(offset(unite(word, die), 0.10f), {0.05f, 0.30f}, 14.0f, rgb(0x000000, 0.35f));

    // Extruded letters: a darker copy below, then the face on top, both outlined.
    const Shape all = unite(word, die);
    c.fill(offset(translate(all, depth), 0.075f), ink);
    c.fill(translate(all, depth), extrusion);
    c.fill(offset(all, 0.075f), ink);
    c.fill(word, linearGradient({0, kAscender}, {0, 1}, rgb(0xFFE58F), rgb(0xF79A1E)));
    c.fill(subtract(offset(word, -0.035f), translate(offset(word, -0.035f), {0.03f, 0.06f})),
           rgb(0xFFFFFF, 0.45f), 0.8f);

    // The die: ivory with a shaded rim and the sun on its face.
    c.fill(die, linearGradient(dieCentre + Vec2{-0.5f, -0.6f}, dieCentre + Vec2{0.5f, 0.6f}, rgb(0xFFFBF0),
                               rgb(0xE6D6B4)));
    c.fill(subtract(die, offset(rotate(roundRect(dieCentre, {kDie * 0.5f, kDie * 0.5f}, 0.26f), dieTilt,
                                       dieCentre),
                                -0.07f)),
           rgb(0xC9B48A, 0.55f), 1.0f);
    const Vec2 diePx = origin + dieCentre * unit;
    drawSymbol(c, 1, diePx, kDie * unit * 0.78f, dieTilt);

    out.png("logo/logo.png", c);
    bakeAppIcon(out);
}

} // namespace velkoda::bake
