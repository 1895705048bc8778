#include "Symbols.h"

#include <stdexcept>

namespace velkoda::bake {

namespace {

constexpr float kOutline = 0.075f;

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

Shape moon() {
    const Shape crescent = subtract(circle({0, 0}, 0.84f), circle({0.40f, -0.26f}, 0.70f));
    return rotate(offset(crescent, 0.05f), -0.12f);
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
    const Shape blade = intersect(circle({0, 0.74f}, 1.20f), circle({0, -0.74f}, 1.20f));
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

void drawSymbol(Canvas& canvas, int number, Vec2 centrePx, float sizePx, float rotation) {
    auto turn = [rotation](const Shape& s) { return rotation == 0.0f ? s : rotate(s, rotation); };
    const Shape shape = turn(symbolShape(number));
    const Color base = symbolColour(number);
    const Color outline = darker(base, 0.55f);
    canvas.setView(centrePx, sizePx * 0.5f / (1.0f + kOutline + 0.04f));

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
    const Shape rim = subtract(inner, translate(inner, {0.04f, 0.065f}));
    canvas.fill(rim, withAlpha({1, 1, 1, 1}, 0.32f), 1.0f);
}

} // namespace velkoda::bake
