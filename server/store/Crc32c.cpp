/*
 * Computes the checksum eight bytes at a time, then byte by byte for the rest. The tables are
 * built once, on first use; the language makes that initialization thread-safe, which matters
 * because journal lines are decoded on several threads.
 */
#include "store/Crc32c.h"

#include <array>
#include <bit>
#include <cstring>

namespace velkoda::store {
namespace {

static_assert(std::endian::native == std::endian::little, "the eight-byte loop reads little-endian words");

// Slicing by eight: eight table lookups per eight bytes.
struct Tables {
    std::array<std::array<std::uint32_t, 256>, 8> t{};
    Tables() {
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? (c >> 1) ^ 0x82F63B78u : c >> 1;
            t[0][i] = c;
        }
        // t[s][i] is the effect of byte i followed by s zero bytes.
        for (std::size_t s = 1; s < 8; ++s)
            for (std::uint32_t i = 0; i < 256; ++i)
                t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    }
};

const Tables& Table() {
    static const Tables tables;
    return tables;
}

} // namespace

std::uint32_t Crc32c(std::string_view bytes, std::uint32_t crc) {
    const auto& t = Table().t;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size();
    // Inverted here and again on return, so a result can be passed back in to continue: Crc32c(b,
    // Crc32c(a)) equals the check of a followed by b.
    crc = ~crc;
    while (n >= 8) {
        std::uint32_t lo;
        std::uint32_t hi;
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, p + 4, 4);
        lo ^= crc;
        // The first byte has seven more behind it in the block, hence t[7]; the last uses t[0].
        crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
              t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
        p += 8;
        n -= 8;
    }
    while (n-- > 0)
        crc = (crc >> 8) ^ t[0][(crc ^ *p++) & 0xFF];
    return ~crc;
}

} // namespace velkoda::store
