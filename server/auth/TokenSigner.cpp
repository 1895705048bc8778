/*
 * Builds and checks tokens of the form header.claims.signature, each part Base64url text. Sign and
 * Verify meet in Mac: both feed it the encoded text before the second dot, so Verify need not
 * serialise the JSON again to compare. Verify returns at the first check that fails and fills in
 * the claims only on success.
 */
#include "auth/TokenSigner.h"

#include "auth/Base64Url.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace velkoda::auth {

std::string TokenSigner::Mac(std::string_view data) const {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    HMAC(EVP_sha256(), secret_.data(), static_cast<int>(secret_.size()),
         reinterpret_cast<const unsigned char*>(data.data()), data.size(), out, &len);
    return std::string(reinterpret_cast<const char*>(out), len);
}

std::string TokenSigner::Sign(const nlohmann::json& claims) const {
    std::string head = Base64UrlEncode(R"({"alg":"HS256","typ":"JWT"})");
    std::string body = Base64UrlEncode(claims.dump());
    std::string signingInput = head + "." + body;
    return signingInput + "." + Base64UrlEncode(Mac(signingInput));
}

Verified TokenSigner::Verify(std::string_view token, std::int64_t nowSeconds, bool allowUnsigned) const {
    Verified v;
    auto dot1 = token.find('.');
    // Without the npos test, npos + 1 would wrap to 0 and the second search would start again from
    // the front.
    auto dot2 = dot1 == std::string_view::npos ? dot1 : token.find('.', dot1 + 1);
    if (dot2 == std::string_view::npos || token.find('.', dot2 + 1) != std::string_view::npos) {
        v.error = "malformed token";
        return v;
    }
    auto headText = Base64UrlDecode(token.substr(0, dot1));
    auto bodyText = Base64UrlDecode(token.substr(dot1 + 1, dot2 - dot1 - 1));
    auto sig = Base64UrlDecode(token.substr(dot2 + 1));
    if (!headText || !bodyText || !sig) {
        v.error = "malformed token";
        return v;
    }
    auto head = nlohmann::json::parse(*headText, nullptr, false);
    auto body = nlohmann::json::parse(*bodyText, nullptr, false);
    if (!head.is_object() || !body.is_object() || !head.contains("alg") || !head["alg"].is_string()) {
        v.error = "malformed token";
        return v;
    }
    const auto& alg = head["alg"].get_ref<const std::string&>();
    // This branch returns before the MAC and the expiry are looked at, so allowUnsigned alone
    // decides whether such claims are accepted.
    if (alg == "none") {
        if (!allowUnsigned) {
            v.error = "unsigned token";
            return v;
        }
        v.ok = true;
        v.claims = std::move(body);
        return v;
    }
    if (alg != "HS256") {
        v.error = "unsupported algorithm";
        return v;
    }
    std::string expected = Mac(token.substr(0, dot2));
    // Sizes are compared first because CRYPTO_memcmp reads expected.size() bytes, 32 for SHA-256,
    // from both buffers.
    if (sig->size() != expected.size() || CRYPTO_memcmp(sig->data(), expected.data(), expected.size()) != 0) {
        v.error = "bad signature";
        return v;
    }
    auto exp = body.find("exp");
    // A token with exp 1000 passes at second 999 and fails at 1000; a missing or non-numeric exp
    // counts as expired.
    if (exp == body.end() || !exp->is_number() || exp->get<double>() <= static_cast<double>(nowSeconds)) {
        v.error = "expired token";
        return v;
    }
    v.ok = true;
    v.claims = std::move(body);
    return v;
}

} // namespace velkoda::auth
