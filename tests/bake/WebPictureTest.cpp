// The browser's copies of the pictures: how close a lossy copy must be, and
// which coding a picture gets.

#include "WebPicture.h"
#include "Noise.h"

#include <gtest/gtest.h>
#include <webp/decode.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace velkoda::bake {
namespace {

std::vector<std::uint8_t> Flat(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < px.size(); i += 4)
        px[i] = r, px[i + 1] = g, px[i + 2] = b, px[i + 3] = a;
    return px;
}

std::vector<std::uint8_t> Decode(const std::vector<std::uint8_t>& webp, int& w, int& h) {
    std::unique_ptr<std::uint8_t, void (*)(void*)> px(WebPDecodeRGBA(webp.data(), webp.size(), &w, &h),
                                                      WebPFree);
    if (!px) return {};
    return {px.get(), px.get() + static_cast<std::size_t>(w) * h * 4};
}

TEST(WebPicture, PsnrCountsTheColourAsTheGameBlendsIt) {
    const int n = 100;
    const auto a = Flat(n, 1, 200, 100, 50, 255);
    EXPECT_EQ(PremultipliedPsnr(a.data(), a.data(), n), std::numeric_limits<double>::infinity());
    // One channel of one opaque pixel off by 16: the mean squared error is
    // 16² over the 300 colour values.
    auto b = a;
    b[0] += 16;
    EXPECT_NEAR(PremultipliedPsnr(a.data(), b.data(), n), 10 * std::log10(255.0 * 255.0 * 300 / 256), 1e-9);
    // The same error under half coverage counts half as much.
    auto halfA = Flat(n, 1, 200, 100, 50, 255), halfB = halfA;
    for (std::size_t i = 3; i < halfA.size(); i += 4)
        halfA[i] = halfB[i] = 51; // a fifth
    halfB[0] += 16;
    EXPECT_NEAR(PremultipliedPsnr(halfA.data(), halfB.data(), n),
                10 * std::log10(255.0 * 255.0 * 300 / (16.0 * 16 / 25)), 1e-9);
    // Colour under a fully transparent pixel does not show; changed alpha always does.
    auto clear = Flat(n, 1, 10, 20, 30, 0), other = Flat(n, 1, 250, 0, 9, 0);
    EXPECT_EQ(PremultipliedPsnr(clear.data(), other.data(), n), std::numeric_limits<double>::infinity());
    other[3] = 1;
    EXPECT_EQ(PremultipliedPsnr(clear.data(), other.data(), n), 0);
}

TEST(WebPicture, FlatDrawingsStayExactAndTexturesGoLossy) {
    const int w = 128, h = 128;
    // A flat drawing: a disc on a transparent ground, hard-edged.
    auto disc = Flat(w, h, 0, 0, 0, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((x - 64) * (x - 64) + (y - 64) * (y - 64) < 40 * 40) {
                std::uint8_t* p = &disc[(static_cast<std::size_t>(y) * w + x) * 4];
                p[0] = 230, p[1] = 160, p[2] = 40, p[3] = 255;
            }
    const WebPicture flat = EncodeWebPicture(disc, w, h);
    EXPECT_EQ(flat.quality, 0) << "a flat drawing codes losslessly";
    int dw = 0, dh = 0;
    const auto back = Decode(flat.bytes, dw, dh);
    ASSERT_EQ(dw, w);
    EXPECT_EQ(PremultipliedPsnr(disc.data(), back.data(), static_cast<std::size_t>(w) * h),
              std::numeric_limits<double>::infinity());

    // A cloth-like texture: fine noise over a colour, opaque.
    auto cloth = Flat(w, h, 0, 0, 0, 255);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float v = tileFbm(static_cast<float>(x) / 8, static_cast<float>(y) / 8, 16, 16, 4, 7);
            std::uint8_t* p = &cloth[(static_cast<std::size_t>(y) * w + x) * 4];
            p[0] = static_cast<std::uint8_t>(40 + 60 * v), p[1] = static_cast<std::uint8_t>(80 + 70 * v),
            p[2] = static_cast<std::uint8_t>(150 + 90 * v);
        }
    const WebPicture lossy = EncodeWebPicture(cloth, w, h);
    EXPECT_GT(lossy.quality, 0) << "a texture codes lossily";
    EXPECT_GE(lossy.psnr, kMinPsnr);
    const auto decoded = Decode(lossy.bytes, dw, dh);
    ASSERT_EQ(dh, h);
    EXPECT_NEAR(PremultipliedPsnr(cloth.data(), decoded.data(), static_cast<std::size_t>(w) * h), lossy.psnr,
                1e-9);
    // The same pixels give the same bytes.
    EXPECT_EQ(EncodeWebPicture(cloth, w, h).bytes, lossy.bytes);
}

TEST(WebPicture, PathIsThePicturesWithItsOwnExtension) {
    EXPECT_EQ(WebPicturePathFor("ui/circle.png"), "ui/circle.webp");
    EXPECT_EQ(WebPicturePathFor("themes/theme0_floor.png"), "themes/theme0_floor.webp");
}

} // namespace
} // namespace velkoda::bake
