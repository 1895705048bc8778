/*
 * Finds the GL texture for an asset name, loading it on first use and always giving something to
 * draw with. Get looks in the cache and calls Load, which prefers a baked texture file and
 * otherwise decodes the picture. The outcome is remembered, good or bad, except for a picture that
 * is still on its way. Where nothing could be loaded, Get returns a white or a checkered texture,
 * and DieAtlas draws its own dice faces. The upload functions need a current GL context and leave
 * the new texture bound.
 */
#include "platform/device/TextureCache.h"

#include "platform/device/Pictures.h"
#include "platform/engine/Log.h"
#include "platform/image/TextureFile.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace velkoda::gfx {

namespace {

// A die atlas of our own for builds without the baked one: ivory faces,
// dark pips 1 to 6 in the same 3×2 layout.
std::vector<unsigned char> PipAtlas(int cell) {
    const int w = cell * 3, h = cell * 2;
    std::vector<unsigned char> px(static_cast<std::size_t>(w * h * 4));
    static const float kPips[6][6][2] = {
        {{0.5f, 0.5f}},
        {{0.28f, 0.28f}, {0.72f, 0.72f}},
        {{0.25f, 0.25f}, {0.5f, 0.5f}, {0.75f, 0.75f}},
        {{0.28f, 0.28f}, {0.72f, 0.28f}, {0.28f, 0.72f}, {0.72f, 0.72f}},
        {{0.26f, 0.26f}, {0.74f, 0.26f}, {0.5f, 0.5f}, {0.26f, 0.74f}, {0.74f, 0.74f}},
        {{0.28f, 0.24f}, {0.72f, 0.24f}, {0.28f, 0.5f}, {0.72f, 0.5f}, {0.28f, 0.76f}, {0.72f, 0.76f}},
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Three faces in a row, counted from 0: with a cell of 128, pixel (300, 200) is in
            // column 2 of row 1, which is face 5, the one with six pips.
            int face = (y / cell) * 3 + x / cell;
            float u = static_cast<float>(x % cell) / static_cast<float>(cell);
            float v = static_cast<float>(y % cell) / static_cast<float>(cell);
            float ink = 0;
            // Face n has n + 1 pips, so the loop stops before the unused entries of the table,
            // which are zeros and would draw a pip in the corner.
            for (int p = 0; p <= face; ++p) {
                float dx = u - kPips[face][p][0], dy = v - kPips[face][p][1];
                float d = std::sqrt(dx * dx + dy * dy);
                // The distance inside the pip's edge, in pixels, cut to 0..1. Half a pixel inside
                // gives half ink, which smooths the edge; max keeps the strongest pip.
                ink = std::max(ink, std::clamp((0.085f - d) * static_cast<float>(cell), 0.0f, 1.0f));
            }
            auto* o = &px[static_cast<std::size_t>((y * w + x) * 4)];
            // No ink leaves ivory (246, 238, 220); full ink gives (40, 34, 30).
            o[0] = static_cast<unsigned char>(246 - ink * 206);
            o[1] = static_cast<unsigned char>(238 - ink * 204);
            o[2] = static_cast<unsigned char>(220 - ink * 190);
            o[3] = 255;
        }
    return px;
}

// The whole file, or nothing when it cannot be read.
std::optional<std::string> ReadFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return std::nullopt;
    std::string bytes;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long size = std::ftell(f);
        if (size > 0 && std::fseek(f, 0, SEEK_SET) == 0) {
            bytes.resize(static_cast<std::size_t>(size));
            // A short read cuts the string down to the bytes that really came.
            bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
        }
    }
    std::fclose(f);
    return bytes;
}

} // namespace

// Premultiplies the caller's buffer in place, so the same buffer must not be uploaded twice.
// Whoever takes the Texture has to delete its id.
Texture UploadRgba(unsigned char* rgba, int width, int height, bool mipmaps) {
    image::Premultiply(rgba, static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    Texture t;
    glGenTextures(1, &t.id);
    glBindTexture(GL_TEXTURE_2D, t.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    t.width = width;
    t.height = height;
    t.loaded = true;
    t.mipmapped = mipmaps;
    return t;
}

// `levels` must not be empty, and goes from the largest level down. The pixels go up as they are,
// with no premultiplying here.
Texture UploadLevels(const std::vector<image::MipLevel>& levels) {
    Texture t;
    glGenTextures(1, &t.id);
    glBindTexture(GL_TEXTURE_2D, t.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (std::size_t i = 0; i < levels.size(); ++i)
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), GL_RGBA8, levels[i].width, levels[i].height, 0,
                     GL_RGBA, GL_UNSIGNED_BYTE, levels[i].pixels);
    // A baked chain may stop before 1×1. Without this limit GL would miss the remaining levels and
    // treat the texture as incomplete when sampled with mipmaps.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels.size()) - 1);
    t.width = levels.front().width;
    t.height = levels.front().height;
    t.loaded = true;
    t.mipmapped = levels.size() > 1;
    return t;
}

TextureCache::TextureCache(std::string assetDir) : assetDir_(std::move(assetDir)) {
    unsigned char white[4] = {255, 255, 255, 255};
    white_ = UploadRgba(white, 1, 1, false);
    std::vector<unsigned char> check(8 * 8 * 4);
    for (int i = 0; i < 64; ++i) {
        // Squares of 2×2 pixels: x = 2, y = 0 sums to 1 and gives 150, while x = 2, y = 2 sums to
        // 2 and gives 110.
        unsigned char g = ((i % 8) / 2 + (i / 8) / 2) % 2 ? 150 : 110;
        check[static_cast<std::size_t>(i * 4)] = check[static_cast<std::size_t>(i * 4 + 1)] =
            check[static_cast<std::size_t>(i * 4 + 2)] = g;
        check[static_cast<std::size_t>(i * 4 + 3)] = 200;
    }
    placeholder_ = UploadRgba(check.data(), 8, 8, false);
    // It can be drawn, but must not pass for a real picture: DieAtlas checks this flag to move on
    // to its next choice.
    placeholder_.loaded = false;
}

TextureCache::~TextureCache() {
    for (auto& [name, t] : textures_)
        if (t.loaded && t.id) glDeleteTextures(1, &t.id);
    for (Texture* t : {&white_, &placeholder_, &pipAtlas_})
        if (t->id) glDeleteTextures(1, &t->id);
}

void TextureCache::WarnOnce(const std::string& asset, const std::string& why) {
    if (warned_.insert(asset).second) Log::Engine(LogLevel::Warning, "texture " + asset + ": " + why);
}

// Tries the baked file, then the picture. A baked file that is absent is passed over silently,
// while one that cannot be decoded is warned about before the picture is tried.
TextureCache::Found TextureCache::Load(const std::string& asset, Texture& out) {
    // Names with ".." could lead out of the asset folder.
    if (asset.find("..") != std::string::npos) {
        WarnOnce(asset, "not an asset name");
        return Found::No;
    }
    // The baked texture, ready to upload; the picture itself when there is none.
    const std::string ready = image::TexturePathFor(asset);
    if (ready != asset) {
        if (auto bytes = ReadFile(assetDir_ + "/" + ready)) {
            std::vector<image::MipLevel> levels;
            std::string error;
            if (image::DecodeTextureFile(*bytes, levels, error)) {
                out = UploadLevels(levels);
                return Found::Yes;
            }
            WarnOnce(asset, ready + ": " + error + "; decoding the picture instead");
        }
    }
    std::string why;
    switch (LoadPicture(assetDir_, asset, out, why)) {
    case PictureLoad::Loaded:
        return Found::Yes;
    case PictureLoad::NotYet:
        return Found::NotYet;
    case PictureLoad::Missing:
        break;
    }
    WarnOnce(asset, why);
    return Found::No;
}

// An empty name means plain white. A failed load is stored as well, so the disk is not searched
// again each frame; the fallback is chosen per call, so two callers can get different ones for the
// same missing asset.
const Texture& TextureCache::Get(const std::string& asset, Fallback fallback) {
    if (asset.empty()) return white_;
    auto it = textures_.find(asset);
    if (it == textures_.end()) {
        Texture t;
        const Found found = Load(asset, t);
        // A picture still on its way is asked for again next time.
        if (found == Found::NotYet) return fallback == Fallback::White ? white_ : placeholder_;
        // Counts only textures that really loaded, not failures or fallbacks.
        if (found == Found::Yes) ++generation_;
        it = textures_.emplace(asset, t).first;
    }
    if (it->second.loaded) return it->second;
    return fallback == Fallback::White ? white_ : placeholder_;
}

// Tries the given atlas, then the standard one, then the drawn pips. The empty name is skipped
// because Get would answer it with white, which counts as loaded.
const Texture& TextureCache::DieAtlas(const std::string& asset) {
    for (const std::string& name : {asset, std::string("dice/die_atlas.png")}) {
        if (name.empty()) continue;
        const Texture& t = Get(name, Fallback::Placeholder);
        if (t.loaded && t.id != white_.id) return t;
    }
    // Drawn once, at 384×256, and kept until the cache is destroyed.
    if (!pipAtlas_.id) {
        auto px = PipAtlas(128);
        pipAtlas_ = UploadRgba(px.data(), 128 * 3, 128 * 2, true);
    }
    return pipAtlas_;
}

} // namespace velkoda::gfx
