/*
 * Builds the interface pictures and hands them to the asset writer as PNGs. Small shape primitives
 * are combined into one silhouette per icon, chosen by name; each silhouette is then filled in
 * white on a fresh 128-pixel canvas whose view is set before the fill. The card, its shadow and
 * the disc take the same route without the name lookup. Negative y points up in these coordinates.
 */
#include "Assets.h"

#include <string>
#include <utility>

namespace velkoda::bake {

namespace {

// Icons are white on transparent so the renderer can tint them; they are drawn
// in units where the 128-pixel square spans -1..1 and keep a margin of 0.2.
constexpr float kLine = 0.115f;

Shape speaker() {
    return offset(polygon({{-0.66f, -0.20f},
                           {-0.36f, -0.20f},
                           {-0.02f, -0.52f},
                           {-0.02f, 0.52f},
                           {-0.36f, 0.20f},
                           {-0.66f, 0.20f}}),
                  0.06f);
}

// With dir 1 the tip sits at x = -0.26 and the arms open towards x = 0.22, so it points left; dir
// -1 mirrors it to the right.
Shape chevron(float dir) {
    const Vec2 tip{-0.26f * dir, 0}, a{0.22f * dir, -0.50f}, b{0.22f * dir, 0.50f};
    return unite(capsule(a, tip, kLine + 0.02f), capsule(tip, b, kLine + 0.02f));
}

Shape iconShape(const std::string& name) {
    if (name == "back")
        return unite({capsule({-0.56f, 0}, {0.62f, 0}, kLine), capsule({-0.56f, 0}, {-0.12f, -0.46f}, kLine),
                      capsule({-0.56f, 0}, {-0.12f, 0.46f}, kLine)});
    if (name == "settings") {
        std::vector<Shape> parts{circle({0, 0}, 0.52f)};
        // Eight teeth, 45 degrees apart. Each spans 0.46 to 0.78 from the centre, so its root
        // sinks 0.06 into the 0.52 disc and leaves no gap once united.
        for (int i = 0; i < 8; ++i)
            parts.push_back(
                rotate(roundRect({0, -0.62f}, {0.13f, 0.16f}, 0.05f), static_cast<float>(i) * kPi / 4));
        return subtract(unite(parts), circle({0, 0}, 0.22f));
    }
    if (name == "view") {
        // Two circles of radius 0.95, shifted 0.52 up and down, overlap in a lens 0.43 high each
        // way and about 0.795 wide, just inside the margin. Subtracting the lens shrunk by 0.11
        // leaves only its outline.
        const Shape almond = intersect(circle({0, 0.52f}, 0.95f), circle({0, -0.52f}, 0.95f));
        return unite(subtract(almond, offset(almond, -0.11f)),
                     subtract(circle({0, 0}, 0.25f), circle({0.09f, -0.09f}, 0.07f)));
    }
    if (name == "sound_on")
        return unite({speaker(), arc({0.02f, 0}, 0.30f, 0.08f, -0.85f, 0.85f),
                      arc({0.02f, 0}, 0.58f, 0.08f, -0.85f, 0.85f)});
    if (name == "sound_off")
        return unite({speaker(), capsule({0.24f, -0.26f}, {0.70f, 0.20f}, 0.085f),
                      capsule({0.24f, 0.20f}, {0.70f, -0.26f}, 0.085f)});
    if (name == "share") {
        const Vec2 a{0.42f, -0.48f}, b{-0.42f, 0}, c{0.42f, 0.48f};
        return unite({circle(a, 0.20f), circle(b, 0.20f), circle(c, 0.20f), capsule(a, b, 0.07f),
                      capsule(b, c, 0.07f)});
    }
    if (name == "play") return offset(polygon({{-0.34f, -0.52f}, {0.58f, 0}, {-0.34f, 0.52f}}), 0.08f);
    if (name == "pause")
        return unite(roundRect({-0.27f, 0}, {0.14f, 0.58f}, 0.08f),
                     roundRect({0.27f, 0}, {0.14f, 0.58f}, 0.08f));
    if (name == "home") {
        const Shape roof = offset(polygon({{0, -0.66f}, {0.70f, 0.0f}, {-0.70f, 0.0f}}), 0.06f);
        const Shape body = roundRect({0, 0.28f}, {0.48f, 0.38f}, 0.08f);
        // The doorway reaches down to y = 0.68, past the body's lower edge at 0.66, so it cuts
        // right through and leaves no sliver below.
        return subtract(unite(roof, body), roundRect({0, 0.44f}, {0.14f, 0.24f}, 0.06f));
    }
    if (name == "close")
        return unite(capsule({-0.46f, -0.46f}, {0.46f, 0.46f}, kLine + 0.01f),
                     capsule({-0.46f, 0.46f}, {0.46f, -0.46f}, kLine + 0.01f));
    if (name == "check")
        return unite(capsule({-0.56f, 0.02f}, {-0.18f, 0.40f}, kLine + 0.01f),
                     capsule({-0.18f, 0.40f}, {0.58f, -0.40f}, kLine + 0.01f));
    if (name == "close")
        return unite(capsule({-0.46f, -0.46f}, {0.46f, 0.46f}, kLine + 0.01f),
                     capsule({-0.46f, 0.46f}, {0.46f, -0.46f}, kLine + 0.01f));
    if (name == "check")
        return unite(capsule({-0.56f, 0.02f}, {-0.18f, 0.40f}, kLine + 0.01f),
                     capsule({-0.18f, 0.40f}, {0.58f, -0.40f}, kLine + 0.01f));
    if (name == "prev") return chevron(1);
    // Reached by falling through, so a new icon needs its own branch above or it comes out as this
    // arrow.
    return chevron(-1); // next
}

} // namespace

void bakeUi(AssetWriter& out) {
    const Color white{1, 1, 1, 1};
    {
        // 9-slice card: corners of 28 px leave a clean stretchable middle.
        Canvas c(128, 128);
        // Puts the origin at the middle pixel and makes one unit 64 pixels, so lengths in pixels
        // are divided by 64.
        c.setView({64, 64}, 64);
        c.fill(roundRect({0, 0}, {1, 1}, 28.0f / 64), white);
        out.png("ui/card.png", c);
    }
    {
        // Its soft shadow, for the same 9-slice layout (tint it black).
        Canvas c(128, 128);
        c.setView({64, 64}, 64);
        // The half size 0.70 is 44.8 px, which leaves 19.2 px on each side for the soft edge to
        // fade out within the image.
        c.fill(roundRect({0, 0}, {0.70f, 0.70f}, 24.0f / 64), withAlpha(white, 0.8f), 14.0f);
        out.png("ui/card_shadow.png", c);
    }
    {
        Canvas c(128, 128);
        c.setView({64, 64}, 64);
        c.fill(circle({0, 0}, 63.0f / 64), white);
        out.png("ui/circle.png", c);
    }
    // Each name both selects the shape and becomes part of the file name, as in ui/icon_back.png.
    for (const char* name : {"back", "settings", "view", "sound_on", "sound_off", "share", "play", "pause",
                             "home", "prev", "next", "close", "check"}) {
        Canvas c(128, 128);
        c.setView({64, 64}, 64);
        c.fill(iconShape(name), white);
        out.png(std::string("ui/icon_") + name + ".png", c);
    }
}

} // namespace velkoda::bake
