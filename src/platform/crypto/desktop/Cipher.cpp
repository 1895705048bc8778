// SHA-256 and AES-256-CBC through OpenSSL's EVP interface (the desktop: the
// library picks the fastest implementation the processor has).
#include "platform/crypto/Crypto.h"

#include <openssl/evp.h>

#include <cstdint>
#include <memory>
#include <stdexcept>

namespace velkoda::crypto {

namespace {

// Frees the cipher context on every way out of RunCipher, early failures included; unique_ptr
// doesn't call it for a null pointer.
struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

struct MdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

// Does the work of both directions and gives nullopt when any OpenSSL step fails. Encrypting 20
// bytes, the update writes 16 and the final step a padded block of 16, so 32 remain; decrypting
// those, the update holds back the last block and the final step writes its 4 data bytes, giving
// 20.
std::optional<Bytes> RunCipher(bool encrypt, const Aes256Key& key, const AesBlock& iv,
                               std::span<const std::uint8_t> in) {
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return std::nullopt;
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1)
        return std::nullopt;
    // PKCS#7 is EVP's default padding; it stays on.
    Bytes out(in.size() + 16);
    int written = 0;
    int tail = 0;
    // EVP takes the length as an int; the margin of 32 also keeps written + tail within int.
    if (in.size() > static_cast<std::size_t>(INT32_MAX - 32)) return std::nullopt;
    if (EVP_CipherUpdate(ctx.get(), out.data(), &written, in.data(), static_cast<int>(in.size())) != 1)
        return std::nullopt;
    // When decrypting, the padding is checked here, so a wrong key usually fails at this step,
    // after the update has succeeded.
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + written, &tail) != 1) return std::nullopt;
    out.resize(static_cast<std::size_t>(written + tail));
    return out;
}

} // namespace

Sha256Digest Sha256(std::span<const std::uint8_t> data) {
    Sha256Digest digest{};
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    unsigned int len = 0;
    // The null test must come first, as the later calls use the context.
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), data.data(), data.size()) != 1 ||
        EVP_DigestFinal_ex(ctx.get(), digest.data(), &len) != 1 || len != digest.size())
        throw std::runtime_error("SHA-256 failed");
    return digest;
}

Bytes Aes256CbcEncrypt(const Aes256Key& key, const AesBlock& iv, std::span<const std::uint8_t> plain) {
    auto out = RunCipher(true, key, iv, plain);
    // The return type has no empty value, so failure becomes an exception, unlike in decryption.
    if (!out) throw std::runtime_error("AES-256-CBC encryption failed");
    return std::move(*out);
}

std::optional<Bytes> Aes256CbcDecrypt(const Aes256Key& key, const AesBlock& iv,
                                      std::span<const std::uint8_t> cipher) {
    if (cipher.empty() || cipher.size() % 16 != 0) return std::nullopt;
    return RunCipher(false, key, iv, cipher);
}

} // namespace velkoda::crypto
