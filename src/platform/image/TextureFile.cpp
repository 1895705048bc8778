/*
 * Converts straight-alpha pixels into a self-checking texture container, and validates such a
 * container before exposing its levels. Encoding premultiplies a copy of the pixels, builds the
 * mip chain from it, joins the levels into one payload and writes the header in front. Decoding
 * repeats the size arithmetic and the checksum and stops at the first mismatch, so later steps can
 * rely on earlier ones. The chain builder, the level count and the payload size must therefore
 * agree on how a side is halved.
 */
#include "platform/image/TextureFile.h"

#include <algorithm>
#include <cstring>

namespace velkoda::image {

namespace {

constexpr char kMagic[4] = {'V', 'K', 'T', 'X'};
constexpr std::uint32_t kPremultiplied = 1;

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void PutU64(std::vector<std::uint8_t>& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Starts at the highest byte so that p[0] ends up lowest, whatever the host's byte order. Eight
// bytes is the most that fits.
std::uint64_t GetLe(const std::uint8_t* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// Halving rounds down: 5x3 goes to 2x1 and 1x1, so the count is 3. MipChain has to produce the
// same number, or the decoder refuses the file.
int LevelCount(int width, int height) {
    int levels = 1;
    for (int side = std::max(width, height); side > 1; side /= 2)
        ++levels;
    return levels;
}

// A side that reaches 1 stays there while the other shrinks. For 5x3 the sum is 60 + 8 + 4 = 72
// bytes.
std::uint64_t PayloadBytes(int width, int height) {
    std::uint64_t total = 0;
    for (int i = 0, n = LevelCount(width, height); i < n; ++i)
        total += static_cast<std::uint64_t>(std::max(1, width >> i)) *
                 static_cast<std::uint64_t>(std::max(1, height >> i)) * 4;
    return total;
}

std::uint64_t Rotl(std::uint64_t v, int r) {
    return (v << r) | (v >> (64 - r));
}

} // namespace

// Not repeatable: a second pass would multiply by alpha again and darken the picture.
void Premultiply(std::uint8_t* rgba, std::size_t pixelCount) {
    for (std::size_t i = 0; i < pixelCount; ++i) {
        std::uint8_t* p = rgba + i * 4;
        const unsigned a = p[3];
        // Adding 127 rounds to nearest: 200 at alpha 127 gives 25527 / 255 = 100, where plain
        // division gives 99. The result never exceeds alpha.
        for (int c = 0; c < 3; ++c)
            p[c] = static_cast<std::uint8_t>((p[c] * a + 127) / 255);
    }
}

std::vector<std::vector<std::uint8_t>> MipChain(const std::uint8_t* premultiplied, int width, int height) {
    std::vector<std::vector<std::uint8_t>> levels;
    levels.emplace_back(premultiplied, premultiplied + static_cast<std::size_t>(width) * height * 4);
    for (int w = width, h = height; w > 1 || h > 1;) {
        // This reference points into levels, so it must not be used after the push_back below,
        // which may reallocate.
        const std::vector<std::uint8_t>& src = levels.back();
        const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
        std::vector<std::uint8_t> dst(static_cast<std::size_t>(nw) * nh * 4);
        for (int y = 0; y < nh; ++y) {
            // When a side is already 1, the clamp picks the same row or column twice, so a 4x1
            // level averages pairs of pixels.
            const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
            for (int x = 0; x < nw; ++x) {
                const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
                for (int c = 0; c < 4; ++c) {
                    auto at = [&](int sx, int sy) {
                        return src[(static_cast<std::size_t>(sy) * w + sx) * 4 + c];
                    };
                    const unsigned sum = at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1);
                    dst[(static_cast<std::size_t>(y) * nw + x) * 4 + c] =
                        static_cast<std::uint8_t>((sum + 2) / 4);
                }
            }
        }
        levels.push_back(std::move(dst));
        w = nw, h = nh;
    }
    return levels;
}

// The length is mixed into the seed, so payloads differing only in trailing zero bytes start from
// different states. The decoder recomputes this value, so changing any step makes existing files
// fail.
std::uint64_t TextureChecksum(const std::uint8_t* data, std::size_t size) {
    constexpr std::uint64_t k1 = 0x9E3779B97F4A7C15ull, k2 = 0xC2B2AE3D27D4EB4Full;
    std::uint64_t h = 0x27D4EB2F165667C5ull ^ (size * k1);
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t w;
        // memcpy lets data start at any alignment.
        std::memcpy(&w, data + i, 8);
        h = Rotl(h ^ (w * k2), 31) * k1;
    }
    std::uint64_t tail = 0;
    // Packs the 0 to 7 leftover bytes; with 11 bytes, three land at shifts 0, 8 and 16.
    for (int s = 0; i < size; ++i, s += 8)
        tail |= static_cast<std::uint64_t>(data[i]) << s;
    h = Rotl(h ^ (tail * k2), 31) * k1;
    h ^= h >> 33;
    h *= k2;
    h ^= h >> 29;
    return h;
}

std::vector<std::uint8_t> EncodeTextureFile(const std::uint8_t* rgba, int width, int height) {
    std::vector<std::uint8_t> level0(rgba, rgba + static_cast<std::size_t>(width) * height * 4);
    Premultiply(level0.data(), static_cast<std::size_t>(width) * height);
    const auto levels = MipChain(level0.data(), width, height);
    std::vector<std::uint8_t> payload;
    payload.reserve(PayloadBytes(width, height));
    for (const auto& level : levels)
        payload.insert(payload.end(), level.begin(), level.end());

    // The order and widths here must match the offsets in DecodeTextureFile: 4 + 5 * 4 + 2 * 8 =
    // 40 bytes, which is kTextureHeaderBytes.
    std::vector<std::uint8_t> out(kMagic, kMagic + 4);
    PutU32(out, kTextureVersion);
    PutU32(out, static_cast<std::uint32_t>(width));
    PutU32(out, static_cast<std::uint32_t>(height));
    PutU32(out, static_cast<std::uint32_t>(levels.size()));
    PutU32(out, kPremultiplied);
    PutU64(out, payload.size());
    PutU64(out, TextureChecksum(payload.data(), payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// The levels own no pixels, so the buffer behind bytes must outlive them. On failure the list
// stays empty.
bool DecodeTextureFile(std::string_view bytes, std::vector<MipLevel>& levels, std::string& error) {
    levels.clear();
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
    // The length test comes first, so no header read below can pass the end of a short or empty
    // input.
    if (bytes.size() < kTextureHeaderBytes || std::memcmp(p, kMagic, 4) != 0) {
        error = "not a texture file";
        return false;
    }
    const auto version = GetLe(p + 4, 4);
    if (version != kTextureVersion) {
        error = "texture file version " + std::to_string(version) + " (this game reads " +
                std::to_string(kTextureVersion) + ")";
        return false;
    }
    const auto width = GetLe(p + 8, 4), height = GetLe(p + 12, 4);
    // Compared before the casts to int, while the values are still unsigned 64-bit, so a huge side
    // cannot turn negative.
    if (width < 1 || height < 1 || width > kMaxTextureSide || height > kMaxTextureSide) {
        error = "texture size " + std::to_string(width) + "x" + std::to_string(height) + " out of range";
        return false;
    }
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    const auto count = GetLe(p + 16, 4), flags = GetLe(p + 20, 4), payload = GetLe(p + 24, 8);
    if (count != static_cast<std::uint64_t>(LevelCount(w, h)) || payload != PayloadBytes(w, h) ||
        !(flags & kPremultiplied)) {
        error = "texture header does not match its size";
        return false;
    }
    // Extra trailing bytes are refused as well as missing ones.
    if (bytes.size() != kTextureHeaderBytes + payload) {
        error = "texture file is " + std::to_string(bytes.size()) + " bytes, its header says " +
                std::to_string(kTextureHeaderBytes + payload);
        return false;
    }
    const std::uint8_t* data = p + kTextureHeaderBytes;
    if (TextureChecksum(data, payload) != GetLe(p + 32, 8)) {
        error = "texture file is damaged (checksum mismatch)";
        return false;
    }
    for (int i = 0; i < static_cast<int>(count); ++i) {
        MipLevel level{std::max(1, w >> i), std::max(1, h >> i), data};
        data += static_cast<std::size_t>(level.width) * level.height * 4;
        levels.push_back(level);
    }
    return true;
}

std::string TexturePathFor(const std::string& picture) {
    const auto slash = picture.find_last_of('/');
    const auto dot = picture.find_last_of('.');
    // A dot counts only after the last slash: "a.b/pic" becomes "a.b/pic.tex".
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? picture.substr(0, dot) : picture) + ".tex";
}

} // namespace velkoda::image
