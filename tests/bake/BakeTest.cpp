// Runs the real velkoda-bake into a temporary folder and checks what the game
// will load: every file, its size, and that the pictures and sounds are sane.

#include "WebPicture.h"

#include "platform/image/TextureFile.h"

#include <gtest/gtest.h>
#include <stb_image.h>
#include <webp/decode.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Returns the tool's exit code, or -1 when the command did not exit normally. The arguments go
// through a shell, so callers must quote paths themselves. Output is discarded, which leaves the
// code as the only sign of what went wrong; a missing program shows up as the shell's 127.
int runBake(const std::string& args) {
    const std::string cmd = std::string("\"") + VELKODA_BAKE_EXE + "\" " + args + " >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be opened gives an empty vector and no error, so a caller comparing two files
// must first make sure that they exist or have a plausible size.
std::vector<std::uint8_t> readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Pixels are stored row by row from the top, four bytes each. px does no bounds check, and its
// pointer is valid only while rgba is neither resized nor destroyed.
struct Image {
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
    const std::uint8_t* px(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * w + x) * 4]; }
};

Image load(const fs::path& p) {
    Image img;
    int channels = 0;
    // Asking for 4 channels makes the decoder expand any picture to RGBA, whatever the file holds;
    // the file's own count lands in channels and is not used. The smart pointer hands the
    // decoder's buffer back through stbi_image_free on every return.
    std::unique_ptr<stbi_uc, void (*)(void*)> data(stbi_load(p.c_str(), &img.w, &img.h, &channels, 4),
                                                   stbi_image_free);
    // On failure rgba stays empty, so px must not be called on the result.
    if (!data) return img;
    img.rgba.assign(data.get(), data.get() + static_cast<std::size_t>(img.w) * img.h * 4);
    return img;
}

struct Expected {
    std::string path;
    int w, h;
};

// The single list of pictures that the size, manifest, texture and browser-copy tests walk. It
// holds 60 entries: a picture added to the bake must be added here too, or the manifest count no
// longer matches.
std::vector<Expected> expectedPictures() {
    std::vector<Expected> e;
    for (int k = 1; k <= 6; ++k) {
        e.push_back({"symbols/symbol" + std::to_string(k) + ".png", 256, 256});
        e.push_back({"dice/die_face" + std::to_string(k) + ".png", 256, 256});
        e.push_back({"avatars/male" + std::to_string(k) + ".png", 256, 256});
        e.push_back({"avatars/female" + std::to_string(k) + ".png", 256, 256});
    }
    e.push_back({"dice/die_atlas.png", 1536, 1024});
    for (int t = 0; t < 4; ++t) {
        e.push_back({"themes/theme" + std::to_string(t) + "_preview.png", 256, 256});
        e.push_back({"themes/theme" + std::to_string(t) + "_floor.png", 512, 512});
    }
    e.push_back({"logo/logo.png", 1024, 512});
    e.push_back({"logo/icon.png", 256, 256});
    for (int size : {48, 64, 128, 256})
        e.push_back({"logo/icon-" + std::to_string(size) + ".png", size, size});
    // The browser build's icons, beside its page.
    e.push_back({"web/icon-192.png", 192, 192});
    e.push_back({"web/icon-512.png", 512, 512});
    e.push_back({"web/icon-maskable-512.png", 512, 512});
    e.push_back({"web/apple-touch-icon.png", 180, 180});
    e.push_back({"web/favicon-32.png", 32, 32});
    for (const char* ui : {"card", "card_shadow", "circle", "icon_back", "icon_settings", "icon_view",
                           "icon_sound_on", "icon_sound_off", "icon_share", "icon_play", "icon_pause",
                           "icon_home", "icon_prev", "icon_next", "icon_close", "icon_check"})
        e.push_back({std::string("ui/") + ui + ".png", 128, 128});
    return e;
}

// The clip's die faces, the desktop's icons and the page's are for other tools.
bool drawnByTheGame(const std::string& path) {
    // rfind with position 0 can match only at the start, so this is a prefix test. "logo/icon"
    // leaves out icon.png and the four sized icons but keeps logo.png, and the "ui/icon_" pictures
    // stay in because their path starts with "ui/". Of the 60 pictures, 44 remain.
    return path.rfind("dice/die_face", 0) != 0 && path.rfind("logo/icon", 0) != 0 &&
           path.rfind("web/", 0) != 0;
}

class BakeTest : public ::testing::Test {
  protected:
    // Under ctest a fixture has baked twice into VELKODA_BAKED_DIR (a/ and b/);
    // run by hand, the suite bakes into a temporary folder of its own.
    static void SetUpTestSuite() {
        // With the variable set nothing is baked here. The manifest in a/ stands as proof that the
        // fixture ran, and without it exitCode_ is -1 and every test of the suite fails in SetUp.
        if (const char* baked = std::getenv("VELKODA_BAKED_DIR")) {
            root_ = baked;
            exitCode_ = fs::is_regular_file(root_ / "a" / "manifest.txt") ? 0 : -1;
            return;
        }
        // The process id keeps suites running at the same time out of each other's folder;
        // remove_all then clears what an earlier process with the same id may have left.
        root_ = fs::temp_directory_path() / ("velkoda-bake-test-" + std::to_string(::getpid()));
        ownRoot_ = true;
        fs::remove_all(root_);
        exitCode_ = runBake("assets --out \"" + (root_ / "a").string() + "\"");
        // The second bake runs only after a good first one, so exitCode_ keeps the first failure.
        if (exitCode_ == 0) exitCode_ = runBake("assets --out \"" + (root_ / "b").string() + "\"");
    }
    static void TearDownTestSuite() {
        // Only a folder this suite made is deleted; the fixture's folder may still be in use by
        // other test processes.
        if (ownRoot_) fs::remove_all(root_);
    }
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test reads pictures from
    // a failed bake.
    void SetUp() override { ASSERT_EQ(exitCode_, 0) << "velkoda-bake assets failed"; }

    static fs::path dir() { return root_ / "a"; }

    // Marks the pixels that are more than half opaque, row by row. The symbol number counts from
    // 1, as in the file names, while the tests' arrays count from 0.
    static std::vector<bool> silhouette(int symbol) {
        const Image img = load(dir() / ("symbols/symbol" + std::to_string(symbol) + ".png"));
        std::vector<bool> mask(static_cast<std::size_t>(img.w) * img.h);
        for (int y = 0; y < img.h; ++y)
            for (int x = 0; x < img.w; ++x)
                mask[static_cast<std::size_t>(y) * img.w + x] = img.px(x, y)[3] > 127;
        return mask;
    }

    // Static because the bake happens once for the whole suite, while GoogleTest builds a new
    // fixture object for each test. The initial -1 counts as a failed bake until SetUpTestSuite
    // says otherwise.
    static inline fs::path root_;
    static inline int exitCode_ = -1;
    static inline bool ownRoot_ = false;
};

TEST_F(BakeTest, EveryPictureExistsAsRgbaOfItsSize) {
    for (const Expected& e : expectedPictures()) {
        SCOPED_TRACE(e.path);
        int w = 0, h = 0, channels = 0;
        // stbi_info reports the channel count stored in the file. Decoding with load would hide a
        // picture saved without alpha, since it always yields four channels.
        ASSERT_TRUE(stbi_info((dir() / e.path).c_str(), &w, &h, &channels));
        EXPECT_EQ(w, e.w);
        EXPECT_EQ(h, e.h);
        EXPECT_EQ(channels, 4);
    }
    for (const char* wav : {"sounds/knock.wav", "sounds/click.wav"})
        EXPECT_TRUE(fs::is_regular_file(dir() / wav));
}

TEST_F(BakeTest, ManifestListsExactlyTheWrittenFilesWithTheirSizes) {
    std::ifstream in(dir() / "manifest.txt");
    std::map<std::string, std::uintmax_t> listed;
    std::string path;
    std::uintmax_t size = 0;
    // Each entry is a path and a size split by white space, so a path with a space in it would
    // break the parse. Reading stops at the first malformed entry, and whatever follows is then
    // absent from the comparison below.
    while (in >> path >> size)
        listed[path] = size;

    std::map<std::string, std::uintmax_t> onDisk;
    // The manifest does not list itself, so it is left out here. generic_string gives forward
    // slashes on any platform, and comparing whole maps catches a missing file, an extra one and a
    // wrong size alike.
    for (const auto& entry : fs::recursive_directory_iterator(dir()))
        if (entry.is_regular_file() && entry.path().filename() != "manifest.txt")
            onDisk[fs::relative(entry.path(), dir()).generic_string()] = entry.file_size();
    EXPECT_EQ(listed, onDisk);
    const std::vector<Expected> pictures = expectedPictures();
    // With 60 pictures, 44 of them drawn by the game, the manifest must have 60 + 2 * 44 + 2 = 150
    // entries.
    const auto drawn = std::count_if(pictures.begin(), pictures.end(),
                                     [](const Expected& e) { return drawnByTheGame(e.path); });
    // Each picture, the texture and the browser's copy of each one the game
    // draws, and the two sounds.
    EXPECT_EQ(listed.size(), pictures.size() + 2 * static_cast<std::size_t>(drawn) + 2);
}

// Every picture the game draws has its texture beside it, ready to upload:
// level 0 is the PNG's pixels premultiplied, each level halves the one
// above down to 1x1, and a level is the average of the four pixels above it.
TEST_F(BakeTest, DrawnPicturesHaveTheirTexturesReadyToUpload) {
    for (const Expected& e : expectedPictures()) {
        SCOPED_TRACE(e.path);
        const fs::path tex = dir() / velkoda::image::TexturePathFor(e.path);
        // Pictures for other tools must have neither derived file, so a bake that makes too much
        // fails as well.
        if (!drawnByTheGame(e.path)) { // nor a browser's copy
            EXPECT_FALSE(fs::exists(tex));
            EXPECT_FALSE(fs::exists(dir() / velkoda::bake::WebPicturePathFor(e.path)));
            continue;
        }
        const std::vector<std::uint8_t> bytes = readAll(tex);
        std::vector<velkoda::image::MipLevel> levels;
        std::string error;
        ASSERT_TRUE(velkoda::image::DecodeTextureFile(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), levels, error))
            << error;
        // Fatal, because the pixel comparison below reads as many bytes from level 0 as the PNG
        // has and would run past the end of a smaller level.
        ASSERT_EQ(levels.front().width, e.w);
        ASSERT_EQ(levels.front().height, e.h);
        EXPECT_EQ(levels.back().width, 1);
        EXPECT_EQ(levels.back().height, 1);
        // Not const: the pixels are premultiplied in place to bring them into the form level 0 is
        // stored in.
        Image png = load(dir() / e.path);
        velkoda::image::Premultiply(png.rgba.data(), png.rgba.size() / 4);
        ASSERT_TRUE(std::equal(png.rgba.begin(), png.rgba.end(), levels.front().pixels));
        for (std::size_t i = 1; i < levels.size(); ++i) {
            const auto& up = levels[i - 1];
            const auto& lv = levels[i];
            EXPECT_EQ(lv.width, std::max(1, up.width / 2));
            EXPECT_EQ(lv.height, std::max(1, up.height / 2));
            // A level one pixel wide or high has no 2 x 2 block to average. The 1024 x 512 logo
            // gets there at 2 x 1, so its last step to 1 x 1 has only its size checked.
            if (up.width < 2 || up.height < 2) continue;
            for (int c = 0; c < 4; ++c) { // the centre pixel of the level
                const int x = lv.width / 2, y = lv.height / 2;
                auto at = [&](int sx, int sy) {
                    return up.pixels[(static_cast<std::size_t>(sy) * up.width + sx) * 4 + c];
                };
                const int sum =
                    at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1);
                // Adding 2 before the division rounds to the nearest value, halves upwards: 1, 2,
                // 2 and 2 sum to 7 and give 9 / 4 = 2, where plain division would give 1.
                EXPECT_EQ(lv.pixels[(static_cast<std::size_t>(y) * lv.width + x) * 4 + c], (sum + 2) / 4);
            }
        }
    }
}

// Every picture the game draws has the browser's copy beside it: WebP of the
// same size, the alpha channel exact, the colour at least kMinPsnr from the
// PNG's; and it is much smaller than the PNG (or the bake would not bother).
TEST_F(BakeTest, DrawnPicturesHaveTheirBrowserCopies) {
    std::uintmax_t pngBytes = 0, webpBytes = 0;
    std::vector<Expected> drawn = expectedPictures();
    std::erase_if(drawn, [](const Expected& e) { return !drawnByTheGame(e.path); });
    for (const Expected& e : drawn) {
        SCOPED_TRACE(e.path);
        const std::vector<std::uint8_t> bytes = readAll(dir() / velkoda::bake::WebPicturePathFor(e.path));
        int w = 0, h = 0;
        // The decoder allocates the pixels and returns null for data it cannot read, including the
        // empty vector of a missing file. The buffer has to go back through WebPFree.
        std::unique_ptr<std::uint8_t, void (*)(void*)> px(WebPDecodeRGBA(bytes.data(), bytes.size(), &w, &h),
                                                          WebPFree);
        ASSERT_TRUE(px) << "not a WebP picture";
        ASSERT_EQ(w, e.w);
        ASSERT_EQ(h, e.h);
        const Image png = load(dir() / e.path);
        EXPECT_GE(
            velkoda::bake::PremultipliedPsnr(png.rgba.data(), px.get(), static_cast<std::size_t>(w) * h),
            velkoda::bake::kMinPsnr);
        pngBytes += fs::file_size(dir() / e.path);
        webpBytes += bytes.size();
    }
    // The copies together must take less than a third of the PNGs' bytes. The limit is on the
    // sums, so one picture that compresses badly does not fail the test.
    EXPECT_LT(webpBytes * 3, pngBytes) << webpBytes << " bytes of WebP for " << pngBytes << " of PNG";
}

// Intersection over union: masks sharing 3 pixels and covering 5 between them score 0.6, equal
// masks 1. Both must have the same length. Two empty masks give 0 / 0, a NaN, which fails the
// EXPECT_LT checks that use this.
double iou(const std::vector<bool>& a, const std::vector<bool>& b) {
    std::size_t both = 0, either = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        both += a[i] && b[i];
        either += a[i] || b[i];
    }
    return static_cast<double>(both) / static_cast<double>(either);
}

// The pixels within `reach` of the silhouette's border (256 x 256 masks).
std::vector<bool> borderBand(const std::vector<bool>& m, int reach) {
    const int n = 256;
    auto at = [&](int x, int y) { return m[static_cast<std::size_t>(y) * n + x]; };
    std::vector<bool> border(m.size()), band(m.size());
    // The outermost rows and columns are skipped so that the four neighbour look-ups stay inside
    // the mask. A pixel counts as border when any neighbour differs, so both sides of an edge are
    // marked.
    for (int y = 1; y + 1 < n; ++y)
        for (int x = 1; x + 1 < n; ++x)
            border[static_cast<std::size_t>(y) * n + x] =
                at(x, y) != at(x + 1, y) || at(x, y) != at(x, y + 1) || at(x, y) != at(x - 1, y) ||
                at(x, y) != at(x, y - 1);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            if (!border[static_cast<std::size_t>(y) * n + x]) continue;
            // Stamps a square around each border pixel. With a reach of 4, a straight edge, itself
            // two pixels thick, becomes a band 10 pixels wide.
            for (int dy = -reach; dy <= reach; ++dy)
                for (int dx = -reach; dx <= reach; ++dx) {
                    const int bx = x + dx, by = y + dy;
                    // Near the picture's edge the square reaches outside the mask; without this
                    // test bx = -1 would write into the end of the previous row.
                    if (bx >= 0 && by >= 0 && bx < n && by < n)
                        band[static_cast<std::size_t>(by) * n + bx] = true;
                }
        }
    return band;
}

TEST_F(BakeTest, TheSixSymbolsHaveClearlyDifferentSilhouettesAndColours) {
    std::array<std::vector<bool>, 6> masks, bands;
    std::array<std::array<double, 3>, 6> meanColour{};
    for (int k = 0; k < 6; ++k) {
        masks[k] = silhouette(k + 1);
        bands[k] = borderBand(masks[k], 4);
        const Image img = load(dir() / ("symbols/symbol" + std::to_string(k + 1) + ".png"));
        // Transparent background, a substantial filled shape.
        EXPECT_EQ(img.px(0, 0)[3], 0) << "symbol " << k + 1;
        // The shape must cover more than an eighth of the picture, 8192 pixels, so a near-empty
        // symbol cannot pass the overlap limits just by overlapping nothing.
        const auto filled = std::count(masks[k].begin(), masks[k].end(), true);
        EXPECT_GT(filled, 256 * 256 / 8) << "symbol " << k + 1;
        double n = 0;
        // Only fully opaque pixels enter the mean, which keeps the soft edges out. If there were
        // none, n would stay 0 and the NaN means would fail the colour check below.
        for (int y = 0; y < img.h; ++y)
            for (int x = 0; x < img.w; ++x)
                if (img.px(x, y)[3] == 255) {
                    for (int c = 0; c < 3; ++c)
                        meanColour[k][c] += img.px(x, y)[c];
                    ++n;
                }
        for (double& c : meanColour[k])
            c /= n;
    }
    // Visits each of the 15 pairs once.
    for (int a = 0; a < 6; ++a)
        for (int b = a + 1; b < 6; ++b) {
            // Compact shapes overlap a lot even when they look nothing alike (sun
            // and heart cover 0.74 of their union); their borders barely meet (at most 0.21 here).
            // A copied or slightly changed symbol scores near 1 on both.
            EXPECT_LT(iou(masks[a], masks[b]), 0.8)
                << "symbols " << a + 1 << " and " << b + 1 << " look alike";
            EXPECT_LT(iou(bands[a], bands[b]), 0.5)
                << "symbols " << a + 1 << " and " << b + 1 << " look alike";
            const double dr = meanColour[a][0] - meanColour[b][0], dg = meanColour[a][1] - meanColour[b][1],
                         db = meanColour[a][2] - meanColour[b][2];
            // Straight-line distance in RGB: means that differ by 30, 20 and 20 are about 41.2
            // apart and just pass.
            EXPECT_GT(std::sqrt(dr * dr + dg * dg + db * db), 40.0)
                << "symbols " << a + 1 << " and " << b + 1 << " share a colour";
        }
}

// Each atlas cell (row-major 1 2 3 / 4 5 6) is an opaque ivory face carrying
// the symbol with the same number: its centre matches the symbol's own picture.
TEST_F(BakeTest, DieAtlasFacesAreOpaqueAndCarryTheirOwnSymbol) {
    const Image atlas = load(dir() / "dice/die_atlas.png");
    ASSERT_EQ(atlas.w, 1536);
    std::array<std::vector<bool>, 6> symbols;
    for (int k = 0; k < 6; ++k)
        symbols[k] = silhouette(k + 1);
    for (int face = 0; face < 6; ++face) {
        // Turns the face index into the cell's top left pixel: index 4, which is face 5, gives
        // column 1 and row 1, so (512, 512).
        const int ox = (face % 3) * 512, oy = (face / 3) * 512;
        bool opaque = true;
        // Looks at every seventh pixel in both directions, 74 x 74 points per cell, to keep the
        // test quick.
        for (int y = 0; y < 512; y += 7)
            for (int x = 0; x < 512; x += 7)
                opaque = opaque && atlas.px(ox + x, oy + y)[3] == 255;
        EXPECT_TRUE(opaque) << "face " << face + 1;
        // The symbol fills 76 % of the cell, which leaves a margin of about 61 pixels, so (40, 40)
        // shows the bare face. Ivory is told from white or grey by red being above blue.
        const auto* corner = atlas.px(ox + 40, oy + 40);
        EXPECT_GT(corner[0], 200) << "face " << face + 1 << " is not ivory";
        EXPECT_GT(corner[0], corner[2]) << "face " << face + 1 << " is not ivory";

        // Non-ivory pixels of the face, sampled on the symbol's grid (the symbol
        // fills 76 % of the face), against each symbol's silhouette.
        int best = -1;
        double bestIou = 0;
        for (int k = 0; k < 6; ++k) {
            std::size_t both = 0, either = 0;
            for (int y = 0; y < 256; y += 2)
                for (int x = 0; x < 256; x += 2) {
                    // Maps the symbol picture's 256-pixel grid onto the 512-pixel cell about their
                    // centres. x = 0 lands 62 pixels into the cell and x = 254 lands at 447, so
                    // the samples never leave the cell.
                    const int fx = ox + 256 + static_cast<int>((x - 128) * 0.76f * 2);
                    const int fy = oy + 256 + static_cast<int>((y - 128) * 0.76f * 2);
                    const auto* p = atlas.px(fx, fy);
                    // Ink is what lies more than 60 away from the ivory (240, 232, 214), summed
                    // over the channels. A face shaded 20 darker in each channel differs by
                    // exactly 60 and still counts as ivory.
                    const bool ink = std::abs(p[0] - 240) + std::abs(p[1] - 232) + std::abs(p[2] - 214) > 60;
                    const bool sym = symbols[k][static_cast<std::size_t>(y) * 256 + x];
                    both += ink && sym;
                    either += ink || sym;
                }
            const double iou = static_cast<double>(both) / static_cast<double>(either);
            // Without any overlap best stays -1 and matches no face, so a blank cell fails.
            if (iou > bestIou) bestIou = iou, best = k;
        }
        // Both checks are needed: the right symbol must win, and it must also fit well, since a
        // poor drawing could still be the closest of the six.
        EXPECT_EQ(best, face) << "atlas cell " << face + 1 << " shows symbol " << best + 1;
        EXPECT_GT(bestIou, 0.75);
    }
}

TEST_F(BakeTest, AvatarsAreRoundBadgesOfDistinctColours) {
    // Filled with the six male avatars and then the six female ones, so index 7 in a failure
    // message means female2.
    std::vector<std::array<int, 3>> badges;
    for (const char* gender : {"male", "female"})
        for (int k = 1; k <= 6; ++k) {
            const std::string name = std::string("avatars/") + gender + std::to_string(k) + ".png";
            const Image img = load(dir() / name);
            ASSERT_EQ(img.w, 256) << name;
            EXPECT_EQ(img.px(2, 2)[3], 0) << name << ": corners must be transparent";
            EXPECT_EQ(img.px(128, 128)[3], 255) << name;
            const auto* p = img.px(128, 14); // inside the badge, above the head
            badges.push_back({p[0], p[1], p[2]});
        }
    for (std::size_t a = 0; a < badges.size(); ++a)
        for (std::size_t b = a + 1; b < badges.size(); ++b) {
            const int d = std::abs(badges[a][0] - badges[b][0]) + std::abs(badges[a][1] - badges[b][1]) +
                          std::abs(badges[a][2] - badges[b][2]);
            // The difference is summed over the channels: 15 in each makes 45, which is not
            // enough.
            EXPECT_GT(d, 45) << "avatars " << a << " and " << b << " have the same badge colour";
        }
}

// A floor tiles when the step across its wrap-around edge is no larger than a
// typical step between neighbouring pixels inside it.
TEST_F(BakeTest, FloorsTileWithoutSeams) {
    for (int t = 0; t < 4; ++t) {
        const Image img = load(dir() / ("themes/theme" + std::to_string(t) + "_floor.png"));
        ASSERT_EQ(img.w, 512);
        // The sum of the red, green and blue differences between two pixels; alpha is left out.
        auto step = [&](int x0, int y0, int x1, int y1) {
            double sum = 0;
            for (int c = 0; c < 3; ++c)
                sum += std::abs(img.px(x0, y0)[c] - img.px(x1, y1)[c]);
            return sum;
        };
        double inside = 0, acrossX = 0, acrossY = 0;
        for (int i = 0; i < 512; ++i) {
            // Column 200 and row 200 stand for the inside of the picture. Each pass adds two
            // inside steps but one to each wrap-around sum, hence the halving after the loop.
            inside += step(200, i, 201, i) + step(i, 200, i, 201);
            acrossX += step(511, i, 0, i);
            acrossY += step(i, 511, i, 0);
        }
        inside /= 2;
        // The added 512 allows one unit per row, so a nearly flat floor does not fail on rounding.
        // With an average inside step of 4 the limit is 2048 * 1.5 + 512 = 3584, an average of 7
        // across the edge.
        EXPECT_LT(acrossX, inside * 1.5 + 512) << "theme " << t << " has a vertical seam";
        EXPECT_LT(acrossY, inside * 1.5 + 512) << "theme " << t << " has a horizontal seam";
        EXPECT_EQ(img.px(0, 0)[3], 255);
    }
}

struct WavInfo {
    int format = 0, channels = 0, rate = 0, bits = 0;
    std::vector<std::int16_t> samples;
};

// Reads only the plain layout with a 44-byte header, where the data chunk directly follows the
// format chunk. Anything else returns early: a bad start leaves every field 0, a bad data chunk
// leaves samples empty, and the test's checks fail on either.
WavInfo readWav(const fs::path& p) {
    const std::vector<std::uint8_t> b = readAll(p);
    WavInfo w;
    if (b.size() < 44 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
        std::string(b.begin() + 8, b.begin() + 16) != "WAVEfmt ")
        return w;
    // WAV numbers are little-endian: the bytes 0x44 0xAC give 0xAC44, which is 44100.
    auto u16 = [&](std::size_t o) { return b[o] | (b[o + 1] << 8); };
    auto u32 = [&](std::size_t o) { return static_cast<std::uint32_t>(u16(o) | (u16(o + 2) << 16)); };
    w.format = u16(20);
    w.channels = u16(22);
    w.rate = static_cast<int>(u32(24));
    w.bits = u16(34);
    const std::uint32_t bytes = u32(40);
    // The stored length must account for the whole file, so a truncated file or extra bytes after
    // the samples are refused.
    if (std::string(b.begin() + 36, b.begin() + 40) != "data" || 44 + bytes != b.size()) return w;
    for (std::size_t o = 44; o + 1 < b.size(); o += 2)
        w.samples.push_back(static_cast<std::int16_t>(u16(o)));
    return w;
}

TEST_F(BakeTest, SoundsAreShortQuietMonoPcm) {
    struct Case {
        const char* path;
        double minMs, maxMs;
    };
    for (const Case& c : {Case{"sounds/knock.wav", 80, 150}, Case{"sounds/click.wav", 60, 120}}) {
        SCOPED_TRACE(c.path);
        const WavInfo w = readWav(dir() / c.path);
        EXPECT_EQ(w.format, 1);
        EXPECT_EQ(w.channels, 1);
        EXPECT_EQ(w.rate, 44100);
        EXPECT_EQ(w.bits, 16);
        ASSERT_FALSE(w.samples.empty());
        // One channel means one sample per frame, so the 80 ms minimum for the knock is 3528
        // samples.
        const double ms = 1000.0 * static_cast<double>(w.samples.size()) / 44100.0;
        EXPECT_GE(ms, c.minMs);
        EXPECT_LE(ms, c.maxMs);
        int peak = 0;
        for (std::int16_t s : w.samples)
            peak = std::max(peak, std::abs(static_cast<int>(s)));
        // Peak level relative to full scale. The two limits let the peak lie between about 13,050
        // and 20,670 of 32768; a silent file gives minus infinity and fails the lower one.
        const double dbfs = 20 * std::log10(peak / 32768.0);
        EXPECT_GT(dbfs, -8.0);
        EXPECT_LT(dbfs, -4.0);
        // No click at either end.
        EXPECT_LT(std::abs(w.samples.front()), 1000);
        EXPECT_LT(std::abs(w.samples.back()), 100);
    }
}

TEST_F(BakeTest, BakingTwiceGivesTheSameBytes) {
    std::size_t compared = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir())) {
        if (!entry.is_regular_file()) continue;
        const fs::path rel = fs::relative(entry.path(), dir());
        // Checked first because readAll would turn a missing file into empty bytes and hide the
        // real cause.
        ASSERT_TRUE(fs::is_regular_file(root_ / "b" / rel)) << rel;
        EXPECT_EQ(readAll(entry.path()), readAll(root_ / "b" / rel)) << rel;
        ++compared;
    }
    // Keeps the test from passing on a folder with next to nothing in it.
    EXPECT_GT(compared, 50u);
}

// The recorded throws bake to the same bytes every time, and those are the
// committed file whose checksum the game is built with.
TEST_F(BakeTest, TheRecordingsBakeTwiceToTheCommittedFile) {
    // A suite that baked into its own folder made only the assets, so there are no recordings to
    // compare.
    if (ownRoot_) GTEST_SKIP() << "the recordings are baked by the ctest fixture";
    const std::vector<std::uint8_t> a = readAll(root_ / "recordings-a.bin");
    // Two missing files would both read as empty and compare equal; the size check rules that out
    // before the comparisons.
    ASSERT_GT(a.size(), 100000u);
    EXPECT_EQ(a, readAll(root_ / "recordings-b.bin"));
    EXPECT_EQ(a, readAll(fs::path(VELKODA_SOURCE_DIR) / "data/recordings.bin"))
        << "data/recordings.bin is not what the bake makes: bake it again (velkoda-bake recordings --out "
           "data/recordings.bin)";
}

// The folder the game loads from: the build baked it and copied the fonts beside it.
TEST(BakeBuildFolder, HoldsTheManifestAndTheFonts) {
    // Does not use the BakeTest fixture, so it looks at the build's own folder and runs without a
    // test bake.
    const fs::path assets = VELKODA_ASSET_DIR;
    EXPECT_TRUE(fs::is_regular_file(assets / "manifest.txt"));
    EXPECT_TRUE(fs::is_regular_file(assets / "dice/die_atlas.png"));
    for (const char* font : {"fonts/DejaVuSans.ttf", "fonts/DejaVuSans-Bold.ttf"}) {
        const std::vector<std::uint8_t> bytes = readAll(assets / font);
        // Fatal, since taking the first four bytes below needs a file that has them.
        ASSERT_GT(bytes.size(), 100000u) << font;
        // TrueType fonts start with the version 1.0 tag.
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 4),
                  (std::vector<std::uint8_t>{0, 1, 0, 0}))
            << font;
    }
}

// Exit code 2 stands for a wrong command line, which keeps these cases apart from runBake's -1 and
// the shell's 127. The last call does name an output folder, so the unknown command is what must
// be refused.
TEST(BakeCommandLine, RejectsMissingOutputAndUnknownCommands) {
    EXPECT_EQ(runBake(""), 2);
    EXPECT_EQ(runBake("assets"), 2);
    EXPECT_EQ(runBake("nonsense --out /nonexistent"), 2);
}

} // namespace
