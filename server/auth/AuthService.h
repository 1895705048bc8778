#pragma once
// Anonymous sign-in, the three REST calls the official client makes in
// emulator mode: accounts:signUp, accounts:lookup and the token refresh, at
// /identitytoolkit.googleapis.com/v1/... and /securetoken.googleapis.com/v1/token.
// Users are not stored: the uid lives in the signed tokens, so a restart keeps
// everyone signed in. ID and refresh tokens use different keys derived from
// the one secret, so neither can stand in for the other.
#include "auth/TokenSigner.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velkoda::auth {

struct HttpAnswer {
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers; // besides Content-Type
};

class AuthService {
  public:
    static constexpr std::int64_t kIdTokenSeconds = 3600;

    AuthService(const std::string& secret, std::string projectId);

    // True for the paths this service answers (any method, so OPTIONS too).
    static bool Owns(std::string_view target);
    // target may carry a query (?key=...), which is ignored.
    HttpAnswer Handle(std::string_view method, std::string_view target, std::string_view body,
                      std::int64_t nowMs) const;

    Verified VerifyIdToken(std::string_view token, std::int64_t nowSeconds, bool allowUnsigned) const {
        return idTokens_.Verify(token, nowSeconds, allowUnsigned);
    }
    std::string IssueIdToken(const std::string& uid, std::int64_t nowSeconds, std::int64_t authTime) const;

  private:
    HttpAnswer SignUp(std::int64_t nowMs) const;
    HttpAnswer Lookup(std::string_view body, std::int64_t nowMs) const;
    HttpAnswer Refresh(std::string_view body, std::int64_t nowMs) const;
    std::string IssueRefreshToken(const std::string& uid, std::int64_t authTime) const;

    TokenSigner idTokens_;
    TokenSigner refreshTokens_;
    std::string projectId_;
};

} // namespace velkoda::auth
