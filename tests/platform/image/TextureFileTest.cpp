// The ready-to-upload texture file: what the bake writes the game reads
// back level by level, and a damaged file is refused with a reason.
#include "platform/image/TextureFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using namespace velkoda::image;

namespace {

// A 6x3 picture (odd height, not a power of two) with varied alpha.
std::vector<std::uint8_t> Picture() {
    std::vector<std::uint8_t> px;
    for (int i = 0; i < 6 * 3; ++i)
        px.insert(px.end(), {static_cast<std::uint8_t>(40 * i), 200, static_cast<std::uint8_t>(255 - 9 * i),
                             static_cast<std::uint8_t>(i % 2 ? 255 : 14 * i)});
    return px;
}

std::string AsText(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

} // namespace

TEST(TextureFile, KeepsEveryLevelPremultipliedDownToOnePixel) {
    const auto px = Picture();
    const std::string file = AsText(EncodeTextureFile(px.data(), 6, 3));
    std::vector<MipLevel> levels;
    std::string error;
    ASSERT_TRUE(DecodeTextureFile(file, levels, error)) << error;
    ASSERT_EQ(levels.size(), 3u); // 6x3, 3x1, 1x1
    EXPECT_EQ(levels[1].width, 3);
    EXPECT_EQ(levels[1].height, 1);
    EXPECT_EQ(levels[2].width, 1);
    EXPECT_EQ(levels[2].height, 1);
    // Level 0: the picture with its colour scaled by alpha (rounded).
    for (int i = 0; i < 6 * 3; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(levels[0].pixels[i * 4 + c], (px[i * 4 + c] * px[i * 4 + 3] + 127) / 255) << i;
    // Level 1 pixel 0: the 2x2 box of the first two columns, rows 0 and 1.
    const std::uint8_t* l0 = levels[0].pixels;
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(levels[1].pixels[c], (l0[c] + l0[4 + c] + l0[24 + c] + l0[28 + c] + 2) / 4);
    // The same input gives the same bytes (the bake stays reproducible).
    EXPECT_EQ(file, AsText(EncodeTextureFile(px.data(), 6, 3)));
}

TEST(TextureFile, DamagedFilesAreRefusedWithAReason) {
    const auto px = Picture();
    const std::string sound = AsText(EncodeTextureFile(px.data(), 6, 3));
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        const char* reason;
    };
    const Case cases[] = {
        {"empty", [](std::string& f) { f.clear(); }, "not a texture file"},
        {"header cut", [](std::string& f) { f.resize(20); }, "not a texture file"},
        {"another format", [](std::string& f) { f[0] = '\x89'; }, "not a texture file"},
        {"a newer version", [](std::string& f) { f[4] = 2; }, "version 2"},
        {"payload cut", [](std::string& f) { f.pop_back(); }, "header says"},
        {"bytes appended", [](std::string& f) { f += "xy"; }, "header says"},
        {"a payload byte changed", [](std::string& f) { f[kTextureHeaderBytes + 17] ^= 0x10; }, "damaged"},
        {"two pixels swapped",
         [](std::string& f) {
             for (int i = 0; i < 4; ++i)
                 std::swap(f[kTextureHeaderBytes + i], f[kTextureHeaderBytes + 4 + i]);
         },
         "damaged"},
        {"a huge width", [](std::string& f) { f[11] = '\x7f'; }, "out of range"},
        {"width and levels disagree", [](std::string& f) { f[8] = 7; }, "does not match"},
        {"zero height", [](std::string& f) { f[12] = 0; }, "out of range"},
    };
    for (const Case& c : cases) {
        std::string file = sound;
        c.damage(file);
        std::vector<MipLevel> levels;
        std::string error;
        EXPECT_FALSE(DecodeTextureFile(file, levels, error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_TRUE(levels.empty()) << c.what;
    }
}

TEST(TextureFile, LivesBesideItsPicture) {
    EXPECT_EQ(TexturePathFor("dice/die_atlas.png"), "dice/die_atlas.tex");
    EXPECT_EQ(TexturePathFor("ui/v1.2/circle"), "ui/v1.2/circle.tex");
    EXPECT_EQ(TexturePathFor("logo.png"), "logo.tex");
}
