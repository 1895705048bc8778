#include "Symbols.h"

#include <cmath>
#include <stdexcept>

namespace velkoda::bake {

namespace {

constexpr float kOutline = 0.075f;
// A light rim outside the dark outline separates the symbol from dark cards and felt.
constexpr float kHalo = 0.05f;

// Points along the circle (centre, r) from `from` to `to`, passing the angle
// `through`; the end point is left for the next piece of the outline.
void sweep(std::vector<Vec2>& out, Vec2 centre, float r, Vec2 from, Vec2 to, float through) {
    auto wrapPi = [](float a) { return std::remainder(a, 2 * kPi); };
    const float a0 = through + wrapPi(std::atan2(from.y - centre.y, from.x - centre.x) - through);
    const float a1 = through + wrapPi(std::atan2(to.y - centre.y, to.x - centre.x) - through);
    const int n = 96;
    for (int i = 0; i < n; ++i)
        out.push_back(centre + polar(r, lerp(a0, a1, static_cast<float>(i) / n)));
}

Shape sun() {
    std::vector<Shape> parts{circle({0, 0}, 0.52f)};
    for (int i = 0; i < 8; ++i) {
        const float a = -kPi / 2 + static_cast<float>(i) * kPi / 4;
        const float half = 0.15f;
        std::vector<Vec2> ray{polar(0.63f, a - half), polar(0.91f, a), polar(0.63f, a + half)};
        parts.push_back(offset(polygon(ray), 0.045f));
    }
    return unite(parts);
}

// Built as one exact outline rather than a circle minus a circle: only an exact
// distance grows an outline that stays open between the horns.
Shape moon() {
    const float R = 0.84f, r = 0.70f;
    const Vec2 c{0.40f, -0.26f};
    const float d = length(c), along = (d * d + R * R - r * r) / (2 * d),
                h = std::sqrt(R * R - along * along);
    const Vec2 axis = c / d, across{-axis.y, axis.x};
    const Vec2 p1 = axis * along + across * h, p2 = axis * along - across * h;
    const float away = std::atan2(-c.y, -c.x);
    std::vector<Vec2> pts;
    sweep(pts, {0, 0}, R, p1, p2, away);
    sweep(pts, c, r, p2, p1, away);
    return rotate(offset(polygon(pts), 0.05f), -0.12f);
}

Shape star() {
    std::vector<Vec2> pts;
    for (int i = 0; i < 10; ++i) {
        const float a = -kPi / 2 + static_cast<float>(i) * kPi / 5;
        pts.push_back(polar(i % 2 == 0 ? 0.88f : 0.40f, a) + Vec2{0, 0.06f});
    }
    return offset(polygon(pts), 0.07f);
}

Shape heart() {
    std::vector<Vec2> pts;
    const int n = 180;
    for (int i = 0; i < n; ++i) {
        const float t = 2 * kPi * static_cast<float>(i) / n;
        const float s = std::sin(t);
        const float x = 16 * s * s * s;
        const float y = -(13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t));
        pts.push_back(Vec2{x, y + 1.5f} * (0.92f / 17.0f));
    }
    return offset(polygon(pts), 0.02f);
}

// The leaf lies along +x in its own frame, tip at +x, then turns to point up-right.
constexpr float kLeafTurn = -kPi / 4;

Shape leaf() {
    // Two circular arcs meeting at the tips, as one exact outline.
    const float r = 1.20f, c = 0.74f;
    const Vec2 tip{std::sqrt(r * r - c * c), 0};
    std::vector<Vec2> pts;
    sweep(pts, {0, c}, r, tip, tip * -1.0f, -kPi / 2);
    sweep(pts, {0, -c}, r, tip * -1.0f, tip, kPi / 2);
    const Shape blade = polygon(pts);
    const Shape stem = capsule({-0.86f, 0}, {-1.10f, 0.06f}, 0.065f);
    return rotate(unite(translate(blade, {0.08f, 0}), stem), kLeafTurn);
}

Shape anchor() {
    std::vector<Shape> parts{
        ring({0, -0.70f}, 0.15f, 0.07f),
        capsule({0, -0.55f}, {0, 0.76f}, 0.085f),
        capsule({-0.36f, -0.30f}, {0.36f, -0.30f}, 0.075f),
        arc({0, 0.10f}, 0.64f, 0.08f, 0.40f, kPi - 0.40f),
    };
    for (float side : {1.0f, -1.0f}) {
        const float th = side > 0 ? 0.40f : kPi - 0.40f;
        const Vec2 end = Vec2{0, 0.10f} + polar(0.64f, th);
        const Vec2 radial = polar(1, th);
        // Tangent pointing away from the crown of the arc, i.e. upwards at both ends.
        const Vec2 tangent = side > 0 ? Vec2{radial.y, -radial.x} : Vec2{-radial.y, radial.x};
        const std::vector<Vec2> fluke{end + radial * 0.17f - tangent * 0.02f, end + tangent * 0.22f,
                                      end - radial * 0.17f - tangent * 0.02f};
        parts.push_back(offset(polygon(fluke), 0.03f));
    }
    return unite(parts);
}

} // namespace

Shape symbolShape(int number) {
    switch (number) {
    case 1:
        return sun();
    case 2:
        return moon();
    case 3:
        return star();
    case 4:
        return heart();
    case 5:
        return leaf();
    case 6:
        return anchor();
    default:
        throw std::out_of_range("symbol number must be 1..6");
    }
}

Color symbolColour(int number) {
    static const std::uint32_t colours[kSymbolCount] = {0xF6A623, 0x3D73DB, 0x8A4FD3,
                                                        0xE5394B, 0x43A649, 0x17A2A0};
    if (number < 1 || number > kSymbolCount) throw std::out_of_range("symbol number must be 1..6");
    return rgb(colours[number - 1]);
}

namespace {
float unitsPerHalfSize() {
    return 1.0f + kOutline + kHalo + 0.03f;
}
} // namespace

void drawSymbolShadow(Canvas& canvas, int number, Vec2 centrePx, float sizePx, Vec2 offsetPx, float blurPx,
                      Color colour) {
    canvas.setView(centrePx + offsetPx, sizePx * 0.5f / unitsPerHalfSize());
    const float margin = kOutline + 2 * blurPx / canvas.pixelsPerUnit() + 0.05f;
    canvas.fill(offset(canvas.sampled(symbolShape(number), margin), kOutline), colour, blurPx);
}

void drawSymbol(Canvas& canvas, int number, Vec2 centrePx, float sizePx, float rotation) {
    auto turn = [rotation](const Shape& s) { return rotation == 0.0f ? s : rotate(s, rotation); };
    canvas.setView(centrePx, sizePx * 0.5f / unitsPerHalfSize());
    const Shape shape = canvas.sampled(turn(symbolShape(number)), kOutline + kHalo + 0.05f);
    const Color base = symbolColour(number);
    const Color outline = darker(base, 0.55f);
    canvas.fill(offset(shape, kOutline + kHalo), lighter(base, 0.88f));

    // Lit from the top: lighter above, the pure colour below.
    canvas.fillOutlined(shape, linearGradient({0, -1}, {0, 1}, lighter(base, 0.28f), darker(base, 0.08f)),
                        outline, kOutline);

    // Details drawn in the outline colour where a shape reads better with them.
    if (number == 5) {
        const Color vein = withAlpha(darker(base, 0.45f), 0.75f);
        auto turned = [&](const Shape& s) { return turn(rotate(translate(s, {0.08f, 0}), kLeafTurn)); };
        canvas.fill(turned(capsule({-0.80f, 0}, {0.62f, 0}, 0.028f)), vein);
        for (float x : {-0.40f, 0.0f, 0.36f}) {
            const float reach = 0.36f - 0.22f * (x + 0.4f);
            canvas.fill(turned(capsule({x, 0}, {x + 0.22f, -reach}, 0.022f)), vein);
            canvas.fill(turned(capsule({x, 0}, {x + 0.22f, reach}, 0.022f)), vein);
        }
    }

    // A rim of light on the upper left edges keeps the flat shapes from looking dull.
    const Shape inner = offset(shape, -0.05f);
    const Shape rim = subtract(inner, translate(inner, {0.035f, 0.055f}));
    canvas.fill(rim, withAlpha({1, 1, 1, 1}, 0.28f), 1.0f);
}

} // namespace velkoda::bake
