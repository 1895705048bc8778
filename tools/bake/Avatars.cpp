/*
 * Draws twelve round portraits and hands each to the writer as a 256 by 256 picture. A row of
 * kLooks gives the hairstyle, colours and extras; drawAvatar paints the badge, paints the person
 * on a second canvas from back to front, and copies that through the inner disc. Coordinates are
 * units with the badge centre at zero, its edge near 1 and y growing downwards, so negative y is
 * up. The same Hair value selects both the part behind the body and the part over the face, and
 * the two have to fit together.
 */
#include "Assets.h"

#include <string>

namespace velkoda::bake {

namespace {

enum class Hair { Short, Quiff, Curly, Buzz, Spiky, Side, Long, Bob, Ponytail, Bun, CurlyLong, Pigtails };

// The flags come last and default to false, so a row lists them only as far as the last one it
// sets: "false, true" means no beard but glasses.
struct Look {
    Hair hair;
    std::uint32_t badge, skin, hairColour, shirt;
    bool beard = false;
    bool glasses = false;
    bool lashes = false;
};

// Six male then six female looks; badge, skin and hair vary so two players differ at a glance.
const Look kLooks[12] = {
    {Hair::Short, 0x4C8BF5, 0xF6D5BC, 0x4A3025, 0xF2B53A},
    {Hair::Quiff, 0x26A69A, 0xC68A5F, 0x2B2220, 0xE9573F},
    {Hair::Curly, 0xF28C38, 0x8D5A3B, 0x231A17, 0x3F7DD8},
    {Hair::Buzz, 0x8E6AD8, 0xE8B590, 0x8A5A34, 0x5DBB63, true},
    {Hair::Spiky, 0x66B04C, 0xF1C7A5, 0xD9A94E, 0x7A4FC4},
    {Hair::Side, 0xE4574F, 0xA8704A, 0x9E9E9E, 0x2F9E9A, false, true},
    {Hair::Long, 0xEC6A9C, 0xF6D5BC, 0xE0B45E, 0x3F7DD8, false, false, true},
    {Hair::Bob, 0xF2C14E, 0x8D5A3B, 0x231A17, 0xE9573F, false, false, true},
    {Hair::Ponytail, 0x3FB6D9, 0xE8B590, 0xA4472A, 0xF2B53A, false, false, true},
    {Hair::Bun, 0xB07FE0, 0xC68A5F, 0x3A2520, 0x5DBB63, false, false, true},
    {Hair::CurlyLong, 0xF27A5E, 0xF1C7A5, 0x6B3E26, 0x7A4FC4, false, true, true},
    {Hair::Pigtails, 0x5CC49A, 0xA8704A, 0x2B2220, 0xEC6A9C, false, false, true},
};

// The head spans y from -0.51 to 0.31 and x from -0.35 to 0.35. Hair, ears and beard are placed
// from these values, while the eyes and mouth use fixed coordinates and do not follow a change
// here.
const Vec2 kHead{0, -0.10f};
constexpr float kHeadRx = 0.35f, kHeadRy = 0.41f;

Shape headShape() {
    return ellipse(kHead, kHeadRx, kHeadRy);
}

// The hair that covers the top of the head down to a curved hairline; a tilted
// hairline makes a side-swept fringe.
Shape cap(float hairline, float puff, float tilt = 0.0f) {
    // The cutout's top lies 0.06 above the hairline value. For cap(-0.33, 0) the hair reaches from
    // -0.59 down to -0.39 on the midline, and since the cutout is narrower than the cap (0.34
    // against 0.39), thin strips remain at the temples.
    const Shape hairlineCut = rotate(ellipse({0, hairline + 0.36f}, kHeadRx - 0.01f, 0.42f), tilt, kHead);
    return subtract(
        ellipse({0, kHead.y - 0.05f - puff * 0.5f}, kHeadRx + 0.04f + puff, kHeadRy + 0.03f + puff),
        hairlineCut);
}

Shape curlsAround(Vec2 centre, float rx, float ry, float from, float to, int count, float r) {
    std::vector<Shape> parts;
    for (int i = 0; i < count; ++i) {
        // Dividing by count - 1 puts the first and last circles exactly on from and to, so count
        // must be at least 2. With y downwards, angles between -pi and 0 pass over the top of the
        // head.
        const float a = lerp(from, to, static_cast<float>(i) / static_cast<float>(count - 1));
        parts.push_back(circle(centre + Vec2{rx * std::cos(a), ry * std::sin(a)}, r));
    }
    return unite(parts);
}

// Hair behind the head (long hair, ponytails); drawn before the body.
void hairBehind(Canvas& c, const Look& l, Color hair) {
    switch (l.hair) {
    case Hair::Long:
        c.fill(roundRect({0, 0.08f}, {0.45f, 0.60f}, 0.40f), hair);
        break;
    case Hair::Bob:
        c.fill(roundRect({0, -0.08f}, {0.47f, 0.42f}, 0.36f), hair);
        break;
    case Hair::Ponytail:
        // The pivot is close to the upper end of the ellipse, so the tilt swings the tail while
        // its root stays by the head.
        c.fill(rotate(ellipse({0.44f, 0.05f}, 0.14f, 0.34f), -0.35f, {0.44f, -0.25f}), hair);
        break;
    case Hair::Bun:
        c.fill(circle({0, -0.60f}, 0.17f), hair);
        break;
    case Hair::CurlyLong:
        // The range runs slightly past half a turn, so the curls come down a little below the
        // centre on both sides. Neighbours are at most about 0.16 apart with a radius of 0.16, so
        // they overlap without gaps.
        c.fill(unite(curlsAround({0, -0.02f}, 0.44f, 0.55f, -kPi * 1.05f, kPi * 0.05f, 13, 0.16f),
                     roundRect({0, 0.12f}, {0.50f, 0.40f}, 0.30f)),
               hair);
        break;
    case Hair::Pigtails:
        for (float s : {-1.0f, 1.0f})
            c.fill(ellipse({0.46f * s, 0.08f}, 0.15f, 0.24f), hair);
        break;
    default:
        break;
    }
}

// Hair over the head.
Shape frontHair(const Look& l) {
    switch (l.hair) {
    case Hair::Short:
        return cap(-0.33f, 0.0f);
    case Hair::Quiff:
        return unite(cap(-0.32f, 0.02f, 0.10f), ellipse({0.08f, -0.50f}, 0.22f, 0.12f));
    case Hair::Curly:
        return unite(cap(-0.30f, 0.03f), curlsAround(kHead + Vec2{0, -0.02f}, 0.36f, 0.44f, -kPi * 0.90f,
                                                     -kPi * 0.10f, 11, 0.10f));
    case Hair::Buzz:
        return cap(-0.36f, -0.01f);
    case Hair::Spiky: {
        std::vector<Shape> parts{cap(-0.32f, 0.0f)};
        // Five spikes, evenly spread from -0.85 pi to -0.15 pi with the third pointing straight
        // up. Each base sits just inside the head outline so that it merges with the cap, and the
        // final offset thickens the triangle by 0.02.
        for (int i = 0; i < 5; ++i) {
            const float a = -kPi * 0.85f + static_cast<float>(i) * kPi * 0.175f;
            const Vec2 base = kHead + Vec2{0.34f * std::cos(a), 0.40f * std::sin(a)};
            const Vec2 dir = polar(1, a), side{-dir.y, dir.x};
            parts.push_back(
                offset(polygon({base + side * 0.10f, base + dir * 0.16f, base - side * 0.10f}), 0.02f));
        }
        return unite(parts);
    }
    case Hair::Side: // neat short hair with a side parting
        return cap(-0.32f, 0.0f, -0.20f);
    case Hair::Long:
    case Hair::CurlyLong:
        return cap(-0.28f, 0.02f, -0.32f);
    case Hair::Bob: // straight bangs across the forehead
        return subtract(ellipse({0, kHead.y - 0.05f}, kHeadRx + 0.05f, kHeadRy + 0.03f),
                        halfPlane({0, -0.27f}, {0, -1}));
    case Hair::Ponytail:
        return cap(-0.30f, 0.0f, 0.35f);
    case Hair::Bun:
    case Hair::Pigtails:
        // Both use the plain cap below; hairFront adds their ties.
        break;
    }
    return cap(-0.30f, 0.0f);
}

void hairFront(Canvas& c, const Look& l, Color hair) {
    // The shape is kept because the sheen is cut by the same hair shrunk by 0.03, which holds it
    // away from the hair's edge and off the skin.
    const Shape shape = frontHair(l);
    c.fill(shape, hair);
    // A soft sheen across the crown, the same on every head.
    c.fill(intersect(arc(kHead + Vec2{0, 0.02f}, kHeadRx - 0.02f, 0.035f, -kPi * 0.80f, -kPi * 0.58f),
                     offset(shape, -0.03f)),
           withAlpha(lighter(hair, 0.6f), 0.26f), 1.2f);
    if (l.hair == Hair::Pigtails)
        for (float s : {-1.0f, 1.0f})
            c.fill(circle({0.40f * s, -0.13f}, 0.045f), rgb(0xF2C14E));
    if (l.hair == Hair::Bun) c.fill(capsule({-0.1f, -0.47f}, {0.1f, -0.47f}, 0.035f), rgb(0xEC6A9C));
}

void face(Canvas& c, const Look& l, Color skin, Color hair) {
    const Color ink = rgb(0x3A2620);
    for (float s : {-1.0f, 1.0f}) {
        const Vec2 eye{0.13f * s, -0.07f};
        c.fill(ellipse(eye, 0.042f, 0.05f), ink);
        // This offset is not mirrored with s, so the highlight is on the same side of both eyes,
        // as from a single light.
        c.fill(circle(eye + Vec2{0.014f, -0.018f}, 0.013f), {1, 1, 1, 1});
        c.fill(capsule(eye + Vec2{-0.06f, -0.10f}, eye + Vec2{0.05f, -0.11f + 0.01f * s}, 0.017f),
               darker(hair, 0.15f));
        if (l.lashes)
            c.fill(capsule(eye + Vec2{0.04f * s, -0.03f}, eye + Vec2{0.08f * s, -0.06f}, 0.012f), ink);
        c.fill(ellipse({0.22f * s, 0.07f}, 0.06f, 0.035f), rgb(0xF27A7A, 0.30f), 1.5f);
    }
    c.fill(ellipse({0, 0.03f}, 0.035f, 0.025f), darker(skin, 0.18f));
    if (l.beard) {
        // The head grown by 0.025, less a large ellipse whose lower edge is at y 0.08, leaves the
        // jaw; the small ellipse opens a gap around the mouth. The mouth is drawn afterwards so
        // that it stays on top.
        const Shape beard =
            subtract(subtract(offset(headShape(), 0.025f), ellipse({0, -0.17f}, 0.345f, 0.25f)),
                     ellipse({0, 0.105f}, 0.10f, 0.05f));
        c.fill(beard, hair);
    }
    // With y downwards, angles from 0.55 to pi - 0.55 take the lower part of the circle, which
    // gives a smile.
    c.fill(arc({0, 0.02f}, 0.13f, 0.022f, 0.55f, kPi - 0.55f), l.beard ? rgb(0xF1E4DA) : rgb(0x9C3B3B));
    if (l.glasses)
        for (float s : {-1.0f, 1.0f}) {
            // The rings repeat the eye centres used above, so moving the eyes means moving these
            // too.
            c.fill(ring({0.13f * s, -0.07f}, 0.095f, 0.018f), rgb(0x2B2B33));
            c.fill(capsule({-0.04f, -0.08f}, {0.04f, -0.08f}, 0.016f), rgb(0x2B2B33));
        }
}

void drawAvatar(Canvas& c, const Look& l) {
    // At 256 pixels one unit is 128 pixels, so the outer disc's radius of 0.97 leaves almost 4
    // pixels free at each side.
    c.setView({c.width() * 0.5f, c.height() * 0.5f}, c.width() * 0.5f);
    const Color badge = rgb(l.badge), skin = rgb(l.skin), hair = rgb(l.hairColour), shirt = rgb(l.shirt);
    const Shape disc = circle({0, 0}, 0.97f);
    c.fill(disc, darker(badge, 0.25f));
    const Shape inner = circle({0, 0}, 0.92f);
    c.fill(inner, radialGradient({-0.25f, -0.35f}, 1.3f, lighter(badge, 0.25f), badge));

    auto clipped = [&](const Shape& s) { return intersect(s, inner); };
    // The person is drawn a little larger than the badge and cut by it, so the
    // shoulders fill the bottom of the circle.
    Canvas layer(c.width(), c.height());
    // For a 256-pixel canvas this is about 143 pixels per unit, with the origin some 8 pixels
    // below the badge's centre.
    layer.setView({c.width() * 0.5f, c.height() * 0.53f}, c.width() * 0.5f * 1.12f);
    hairBehind(layer, l, hair);
    // Neck, then shoulders with a round neckline and a collar trim.
    layer.fill(roundRect({0, 0.35f}, {0.12f, 0.17f}, 0.07f), darker(skin, 0.14f));
    const Shape neckline = ellipse({0, 0.40f}, 0.16f, 0.10f);
    const Shape body = subtract(roundRect({0, 0.94f}, {0.66f, 0.54f}, 0.40f), neckline);
    layer.fill(body, shirt);
    // The body already lacks the neckline, so growing the neckline by 0.05 and intersecting the
    // two leaves only a narrow band around the opening.
    layer.fill(intersect(offset(neckline, 0.05f), body), darker(shirt, 0.16f));
    // Ears, unless the hair falls over them.
    if (l.hair != Hair::Long && l.hair != Hair::Bob && l.hair != Hair::CurlyLong)
        for (float s : {-1.0f, 1.0f})
            layer.fill(circle({kHeadRx * s, -0.06f}, 0.075f), darker(skin, 0.04f));
    layer.fill(headShape(), skin);
    face(layer, l, skin, hair);
    hairFront(layer, l, hair);

    // Keep everything inside the badge: copy the layer through the inner disc.
    c.fill(clipped(roundRect({0, 0}, {1, 1}, 0.01f)), [&](Vec2 p) {
        // Converts the unit point back to the pixel being filled. Fill passes pixel centres, so
        // pixel 10 arrives as 10.5 and truncates to 10: a one-to-one copy that needs both canvases
        // to be the same size. The clamp matters because at() does not check its range.
        const int x =
            std::clamp(static_cast<int>(c.width() * 0.5f + p.x * c.width() * 0.5f), 0, c.width() - 1);
        const int y =
            std::clamp(static_cast<int>(c.height() * 0.5f + p.y * c.height() * 0.5f), 0, c.height() - 1);
        return layer.at(x, y);
    });
}

} // namespace

void bakeAvatars(AssetWriter& out) {
    for (int i = 0; i < 12; ++i) {
        Canvas c(256, 256);
        drawAvatar(c, kLooks[i]);
        // Rows 0 to 5 become male1 to male6 and rows 6 to 11 become female1 to female6, so
        // reordering kLooks changes which face each file name shows.
        const std::string name = i < 6 ? "male" + std::to_string(i + 1) : "female" + std::to_string(i - 5);
        out.png("avatars/" + name + ".png", c);
    }
}

} // namespace velkoda::bake
