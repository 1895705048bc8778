// SHA-256 and AES-256-CBC with PKCS#7 padding from OpenSSL's block
// functions (the browser). EVP would do the same work, but asking for an
// algorithm through it links OpenSSL's whole provider (every cipher, digest
// and key type, three quarters of a megabyte of the download); these two
// primitives are all the game needs. Their functions are marked deprecated
// in OpenSSL 3 in favour of EVP, which is the reason above not to use it here.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "platform/crypto/Crypto.h"

#include <openssl/aes.h>
#include <openssl/sha.h>

#include <algorithm>
#include <stdexcept>

namespace velkoda::crypto {

namespace {
constexpr std::size_t kBlock = 16;
}

Sha256Digest Sha256(std::span<const std::uint8_t> data) {
    Sha256Digest digest{};
    SHA256_CTX ctx;
    if (SHA256_Init(&ctx) != 1 || SHA256_Update(&ctx, data.data(), data.size()) != 1 ||
        SHA256_Final(digest.data(), &ctx) != 1)
        throw std::runtime_error("SHA-256 failed");
    return digest;
}

Bytes Aes256CbcEncrypt(const Aes256Key& key, const AesBlock& iv, std::span<const std::uint8_t> plain) {
    AES_KEY schedule;
    if (AES_set_encrypt_key(key.data(), 256, &schedule) != 0)
        throw std::runtime_error("AES-256-CBC encryption failed");
    // PKCS#7: always 1 to 16 bytes, each holding their count.
    const std::size_t pad = kBlock - plain.size() % kBlock;
    Bytes padded(plain.begin(), plain.end());
    padded.insert(padded.end(), pad, static_cast<std::uint8_t>(pad));
    Bytes out(padded.size());
    AesBlock chain = iv; // the cipher moves it along
    AES_cbc_encrypt(padded.data(), out.data(), padded.size(), &schedule, chain.data(), AES_ENCRYPT);
    return out;
}

std::optional<Bytes> Aes256CbcDecrypt(const Aes256Key& key, const AesBlock& iv,
                                      std::span<const std::uint8_t> cipher) {
    if (cipher.empty() || cipher.size() % kBlock != 0) return std::nullopt;
    AES_KEY schedule;
    if (AES_set_decrypt_key(key.data(), 256, &schedule) != 0) return std::nullopt;
    Bytes out(cipher.size());
    AesBlock chain = iv;
    AES_cbc_encrypt(cipher.data(), out.data(), cipher.size(), &schedule, chain.data(), AES_DECRYPT);
    // The padding EVP would refuse is refused here too.
    const std::size_t pad = out.back();
    if (pad == 0 || pad > kBlock ||
        !std::all_of(out.end() - static_cast<std::ptrdiff_t>(pad), out.end(),
                     [pad](std::uint8_t b) { return b == pad; }))
        return std::nullopt;
    out.resize(out.size() - pad);
    return out;
}

} // namespace velkoda::crypto
