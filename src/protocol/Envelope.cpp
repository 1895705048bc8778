/*
 * Seals texts into envelopes and opens them again. The constructor turns the password into the key
 * that Seal and Open share, and both password and plain text pass through ToAscii first, so that
 * equal input gives equal bytes. Open reports its failures as kFailure.
 */
#include "protocol/Envelope.h"

#include <exception>

namespace velkoda::online {

namespace {
std::span<const std::uint8_t> AsBytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}
} // namespace

std::string Envelope::ToAscii(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // The lead byte gives the length, 0 for a byte that cannot start a character. 0xC3 0xA9
        // has length 2 and decodes to 0xE9, one "?".
        std::size_t len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        std::uint32_t cp = len == 2 ? (c & 0x1Fu) : len == 3 ? (c & 0x0Fu) : (c & 0x07u);
        bool valid = len != 0 && i + len <= s.size();
        for (std::size_t k = 1; valid && k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            valid = (cc & 0xC0) == 0x80;
            cp = (cp << 6) | (cc & 0x3Fu);
        }
        if (valid) {
            valid = !((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
                      cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF));
        }
        if (!valid) {
            out += '?';
            // Only one byte is skipped, so a good character right after it survives: 0xE2 followed
            // by "A" gives "?A".
            ++i;
            continue;
        }
        // Outside the basic plane a character is a surrogate pair: two units.
        out += cp >= 0x10000 ? "??" : "?";
        i += len;
    }
    return out;
}

Envelope::Envelope(std::string_view password) {
    const std::string ascii = ToAscii(password);
    key_ = crypto::Sha256(AsBytes(ascii));
}

std::string Envelope::Seal(std::string_view plainText) const {
    const std::string ascii = ToAscii(plainText);
    return crypto::Base64Encode(crypto::Aes256CbcEncrypt(key_, iv_, AsBytes(ascii)));
}

std::string Envelope::Open(std::optional<std::string_view> cipherText) const {
    if (!cipherText) return std::string(kFailure);
    try {
        const auto cipher = crypto::Base64Decode(*cipherText);
        if (!cipher) return std::string(kFailure);
        const auto plain = crypto::Aes256CbcDecrypt(key_, iv_, *cipher);
        if (!plain) return std::string(kFailure);
        std::string out;
        out.reserve(plain->size());
        for (std::uint8_t b : *plain)
            out += b < 0x80 ? static_cast<char>(b) : '?';
        return out;
    } catch (const std::exception&) {
        return std::string(kFailure);
    }
}

} // namespace velkoda::online
