// The bake's drawing and sound primitives: the pictures are only as good as
// the coverage, distances and noise underneath them.

#include "Canvas.h"
#include "Noise.h"
#include "Shape.h"
#include "Wav.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace velkoda::bake {
namespace {

double alphaSum(const Canvas& c) {
    double sum = 0;
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x)
            sum += c.at(x, y).a;
    return sum;
}

TEST(BakeRaster, FilledAreasMatchGeometryWithSoftEdges) {
    Canvas c(128, 128);
    const float r = 40.3f;
    c.fill(circle({64, 64}, r), Color{1, 0, 0, 1});
    EXPECT_NEAR(alphaSum(c), kPi * r * r, kPi * r * r * 0.002);
    EXPECT_FLOAT_EQ(c.at(64, 64).a, 1.0f);
    EXPECT_FLOAT_EQ(c.at(2, 2).a, 0.0f);
    // The edge is anti-aliased: a pixel straddling it is partly covered.
    const float edge = c.at(64 + 40, 64).a;
    EXPECT_GT(edge, 0.2f);
    EXPECT_LT(edge, 0.8f);

    // A second contour is a hole.
    Canvas ring(128, 128);
    ring.fill(
        polygons({{{14, 14}, {114, 14}, {114, 114}, {14, 114}}, {{44, 44}, {84, 44}, {84, 84}, {44, 84}}}),
        Color{1, 1, 1, 1});
    EXPECT_NEAR(alphaSum(ring), 100 * 100 - 40 * 40, 2.0);
    EXPECT_FLOAT_EQ(ring.at(64, 64).a, 0.0f);
    EXPECT_FLOAT_EQ(ring.at(20, 20).a, 1.0f);
}

TEST(BakeRaster, ToRgba8UndoesPremultipliedAlpha) {
    Canvas c(2, 1);
    c.fill(roundRect({1, 0.5f}, {1, 0.5f}, 0.0f), Color{1, 0.5f, 0, 0.5f});
    const std::vector<std::uint8_t> px = c.toRgba8();
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[1], 128);
    EXPECT_EQ(px[2], 0);
    EXPECT_EQ(px[3], 128);
}

// Composed shapes must keep the distances their parts give, inside and out,
// or outlines and offsets drift: a table of probe points over several unions.
TEST(BakeRaster, ComposedDistancesMatchTheirParts) {
    const Shape a = circle({0, 0}, 1), b = capsule({0.5f, 0}, {3, 0}, 0.4f),
                c = roundRect({0, 2}, {1, 0.5f}, 0.2f);
    const Shape all = unite({a, b, c});
    const Shape grown = offset(a, 0.25f);
    const Shape moved = translate(rotate(b, kPi / 2), {1, 1});
    for (float y = -3; y <= 3; y += 0.25f)
        for (float x = -3; x <= 4; x += 0.25f) {
            const Vec2 p{x, y};
            const float expected = std::min({a.sdf(p), b.sdf(p), c.sdf(p)});
            ASSERT_FLOAT_EQ(all.sdf(p), expected) << x << "," << y;
            ASSERT_NEAR(grown.sdf(p), length(p) - 1.25f, 1e-5f);
            // b turned a quarter about the origin, then moved: its axis runs along +y from (1, 1.5).
            const Vec2 q = p - Vec2{1, 1};
            ASSERT_NEAR(moved.sdf(p), b.sdf({q.y, -q.x}), 1e-5f);
        }
}

// A half-pixel slip in the grid would shift every edge; a smooth outline shows
// it without the rounding that bilinear samples give sharp corners.
TEST(BakeRaster, SampledShapeFollowsTheExactDistance) {
    Canvas c(200, 200);
    c.setView({100, 100}, 80);
    const Shape exact = unite(ellipse({-0.1f, 0}, 0.8f, 0.5f), capsule({0, 0}, {0.6f, 0.7f}, 0.2f));
    const Shape grid = c.sampled(exact, 0.2f);
    // Near the edge, where coverage and outlines are decided. Bilinear samples
    // round the kinks of a union by a fraction of a pixel; a slip would move
    // every edge by half a pixel.
    double errorSum = 0;
    int probes = 0;
    for (float y = -1.2f; y <= 1.2f; y += 0.013f)
        for (float x = -1.2f; x <= 1.2f; x += 0.013f) {
            const float d = exact.sdf({x, y});
            if (std::abs(d) >= 3.0f / 80) continue;
            const float error = std::abs(grid.sdf({x, y}) - d) * 80;
            ASSERT_LT(error, 0.25f) << x << "," << y;
            errorSum += error;
            ++probes;
        }
    ASSERT_GT(probes, 1000);
    EXPECT_LT(errorSum / probes, 0.03);
    // Outside the sampled area the shape answers for itself.
    EXPECT_FLOAT_EQ(grid.sdf({3, 3}), exact.sdf({3, 3}));
}

TEST(BakeRaster, TileNoiseRepeatsWithItsPeriodOnEachAxis) {
    for (float y = 0; y < 4; y += 0.3f)
        for (float x = 0; x < 16; x += 0.7f) {
            const float v = tileNoise(x, y, 16, 4, 5);
            ASSERT_NEAR(tileNoise(x + 16, y, 16, 4, 5), v, 1e-5f);
            ASSERT_NEAR(tileNoise(x, y + 4, 16, 4, 5), v, 1e-5f);
            ASSERT_NEAR(tileFbm(x + 16, y + 4, 16, 4, 4, 9), tileFbm(x, y, 16, 4, 4, 9), 1e-5f);
            ASSERT_GE(v, 0.0f);
            ASSERT_LE(v, 1.0f);
        }
    EXPECT_NE(tileNoise(0.5f, 0.5f, 16, 4, 5), tileNoise(0.5f, 0.5f, 16, 4, 6));
}

TEST(BakeRaster, WavIsCanonical16BitMonoPcmWithClipping) {
    const std::vector<std::uint8_t> w = encodeWav16Mono({0.0f, 1.0f, -2.0f}, 44100);
    const std::vector<std::uint8_t> expected = {
        'R', 'I', 'F', 'F', 42,  0,   0, 0,    'W',  'A', 'V', 'E',  'f',  'm',  't',  ' ', 16,
        0,   0,   0,   1,   0,   1,   0, 0x44, 0xAC, 0,   0,   0x88, 0x58, 0x01, 0,    2,   0,
        16,  0,   'd', 'a', 't', 'a', 6, 0,    0,    0,   0,   0,    0xFF, 0x7F, 0x01, 0x80};
    EXPECT_EQ(w, expected);
}

} // namespace
} // namespace velkoda::bake
