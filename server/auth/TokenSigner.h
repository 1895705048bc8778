#pragma once
// ID and refresh tokens: JWTs signed with HS256 (HMAC-SHA-256) and the
// server's secret. Verification checks the algorithm, the signature in
// constant time and the expiry. Unsigned tokens ("alg":"none", as the
// client's emulator mock tokens are) are read only when test mode allows
// them, and then without the expiry check (those mocks expired in 1970).
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace velkoda::auth {

struct Verified {
    bool ok = false;
    nlohmann::json claims; // on success
    std::string error;     // on failure: a short reason, never the token
};

class TokenSigner {
  public:
    explicit TokenSigner(std::string secret) : secret_(std::move(secret)) {}

    std::string Sign(const nlohmann::json& claims) const;
    Verified Verify(std::string_view token, std::int64_t nowSeconds, bool allowUnsigned) const;

  private:
    std::string Mac(std::string_view data) const;
    std::string secret_;
};

} // namespace velkoda::auth
