#pragma once
// A texture stored ready to upload: RGBA8, alpha premultiplied, with its
// whole mip chain, so the game only reads the file and hands each level to
// the GL. The bake writes one beside each picture the game draws
// ("ui/circle.png" -> "ui/circle.tex"); the game falls back to the PNG when
// it is missing.
//
// Layout (all numbers little-endian):
//   0  "VKTX"                  magic
//   4  u32 version             1
//   8  u32 width, u32 height   of level 0, each 1..16384
//  16  u32 levels              1 + floor(log2(max(width, height)))
//  20  u32 flags               bit 0: alpha premultiplied (always set)
//  24  u64 payload bytes       the sum of every level's width*height*4
//  32  u64 checksum            TextureChecksum of the payload
//  40  payload                 level 0, 1, ... each rows top first; level i
//                              is max(1, width >> i) x max(1, height >> i)
// A file whose size, header or checksum does not match is refused with a
// reason, never read past its end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velkoda::image {

inline constexpr std::size_t kTextureHeaderBytes = 40;
inline constexpr std::uint32_t kTextureVersion = 1;
inline constexpr int kMaxTextureSide = 16384;

struct MipLevel {
    int width = 0, height = 0;
    const std::uint8_t* pixels = nullptr; // into the decoded file's bytes
};

// Premultiplies straight RGBA8 in place (rounded, as the GL blends it).
void Premultiply(std::uint8_t* rgba, std::size_t pixelCount);

// Each level halves the one above (a 2x2 box of premultiplied pixels; an
// odd edge repeats its last row or column), down to 1x1. Level 0 is the
// input. Sides must be 1..kMaxTextureSide.
std::vector<std::vector<std::uint8_t>> MipChain(const std::uint8_t* premultiplied, int width, int height);

// The container's bytes for straight-alpha RGBA8 pixels (rows top first).
std::vector<std::uint8_t> EncodeTextureFile(const std::uint8_t* rgba, int width, int height);

// 64-bit checksum of the payload: fast (8 bytes a step) and sensitive to
// any changed, missing or moved byte.
std::uint64_t TextureChecksum(const std::uint8_t* data, std::size_t size);

// Checks the whole file (header, size, checksum) and lists its levels,
// which point into `bytes`. False with `error` set when it is not sound.
bool DecodeTextureFile(std::string_view bytes, std::vector<MipLevel>& levels, std::string& error);

// "dice/die_atlas.png" -> "dice/die_atlas.tex".
std::string TexturePathFor(const std::string& picture);

} // namespace velkoda::image
