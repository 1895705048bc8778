#pragma once
// The cryptography the game stands on: SHA-256, AES-256-CBC with PKCS#7 padding
// and standard Base64. OpenSSL does the work behind these functions; no
// OpenSSL type appears here.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velkoda::crypto {

using Bytes = std::vector<std::uint8_t>;
using Sha256Digest = std::array<std::uint8_t, 32>;
using Aes256Key = std::array<std::uint8_t, 32>;
using AesBlock = std::array<std::uint8_t, 16>;

Sha256Digest Sha256(std::span<const std::uint8_t> data);

// PKCS#7 always adds padding: n bytes give 16 * (n / 16 + 1) bytes.
Bytes Aes256CbcEncrypt(const Aes256Key& key, const AesBlock& iv, std::span<const std::uint8_t> plain);

// Empty when the length is not a whole number of blocks or the padding of the
// last block is not valid PKCS#7 (the usual result of a wrong key).
std::optional<Bytes> Aes256CbcDecrypt(const Aes256Key& key, const AesBlock& iv,
                                      std::span<const std::uint8_t> cipher);

// RFC 4648 alphabet with "+" and "/", "=" padding, one line.
std::string Base64Encode(std::span<const std::uint8_t> data);

// Blanks, tabs, CR and LF anywhere are skipped. Empty on any other character
// outside the alphabet, on a length (without those) that is not a multiple of
// four, or on "=" anywhere but in the last one or two places.
std::optional<Bytes> Base64Decode(std::string_view text);

} // namespace velkoda::crypto
