// Base64 through OpenSSL's block coder, on every platform; SHA-256 and
// AES-256-CBC are the backend's (desktop/, browser/).
#include "platform/crypto/Crypto.h"

#include <openssl/evp.h>

#include <cstdint>

namespace velkoda::crypto {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsBase64Char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

} // namespace

std::string Base64Encode(std::span<const std::uint8_t> data) {
    // Four characters for each started group of three bytes, plus one for the terminating zero
    // that EVP_EncodeBlock writes. Four bytes need 9 places; the call returns 8 and the resize
    // drops the zero.
    std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data.data(),
                                  static_cast<int>(data.size()));
    out.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
    return out;
}

// Strips the blanks and checks the whole text before OpenSSL sees it, so the rules on characters
// and padding are enforced here.
std::optional<Bytes> Base64Decode(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    for (char c : text)
        if (!IsBlank(c)) clean += c;
    if (clean.size() % 4 != 0) return std::nullopt;
    // Once this is above zero only another "=" may follow, so "QQ=A" is refused.
    std::size_t padding = 0;
    for (std::size_t i = 0; i < clean.size(); ++i) {
        const char c = clean[i];
        if (c == '=') {
            // Only the last one or two characters may be padding.
            if (i + 2 < clean.size()) return std::nullopt;
            ++padding;
        } else if (!IsBase64Char(c) || padding > 0) {
            return std::nullopt;
        }
    }
    Bytes out(clean.size() / 4 * 3);
    // Empty or all-blank text is valid and gives zero bytes, not an empty optional.
    if (clean.empty()) return out;
    const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(clean.data()),
                                  static_cast<int>(clean.size()));
    // The count returned still includes the padding: "QQ==" gives 3 here, and taking off 2 leaves
    // the single byte "A".
    if (n < 0 || static_cast<std::size_t>(n) != out.size()) return std::nullopt;
    out.resize(out.size() - padding); // EVP_DecodeBlock counts padding as zero bytes
    return out;
}

} // namespace velkoda::crypto
