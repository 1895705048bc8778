#pragma once
// Anonymous sign-in, the three REST calls the official client makes in
// emulator mode: accounts:signUp, accounts:lookup and the token refresh, at
// /identitytoolkit.googleapis.com/v1/... and /securetoken.googleapis.com/v1/token.
// The uid lives in the signed tokens, so a restart keeps everyone signed in;
// what is stored per user is only which refresh token is the live one
// (RefreshRegistry): each refresh hands out a new one and the old one stops
// working, and a token used twice revokes its user. ID and refresh tokens use
// different keys derived from the one secret, so neither can stand in for
// the other.
#include "auth/RateLimiter.h"
#include "auth/RefreshRegistry.h"
#include "auth/TokenSigner.h"
#include "server/core/Counters.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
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

struct AuthOptions {
    // Where the refresh registry lives; empty: memory only.
    std::filesystem::path registryFile;
    // New users from one peer address per minute.
    std::size_t signUpsPerMinute = 30;
    // A registry of another kind (shared in Redis); wins over the file.
    std::shared_ptr<SessionRegistry> registry;
};

class AuthService {
  public:
    static constexpr std::int64_t kIdTokenSeconds = 3600;
    // A phone whose refresh answer was lost sends the same refresh token
    // again: within this many seconds of its rotation it gets the same answer
    // (the same new pair) instead of counting as a copied token.
    static constexpr std::int64_t kRefreshGraceSeconds = 30;

    AuthService(const std::string& secret, std::string projectId, AuthOptions options = {});

    // True for the paths this service answers (any method, so OPTIONS too).
    static bool Owns(std::string_view target);
    // target may carry a query (?key=...), which is ignored; peer is the
    // client's address, for the sign-up limit.
    HttpAnswer Handle(std::string_view method, std::string_view target, std::string_view body,
                      std::int64_t nowMs, std::string_view peer = {});

    // An operator's revocation: the user's refresh tokens stop working and
    // the database refuses its ID tokens. False when it could not be stored.
    bool Revoke(const std::string& uid);
    bool IsRevoked(const std::string& uid) const { return registry_->IsRevoked(uid); }
    // Names the signing secret without giving it away (a keyed hash): every
    // process that shares users must show the same.
    const std::string& SecretFingerprint() const { return fingerprint_; }
    // Once the start has gone well: the refresh registry's file rewritten
    // compactly. Returns what reading and rewriting it found for the log.
    std::vector<std::string> CompactRegistry() { return registry_->Settle(); }
    // Called (outside any lock of this service) when a reused refresh token
    // revokes its user, so live connections can be signed out too.
    void OnReuseRevoked(std::function<void(const std::string& uid)> fn) { onReuseRevoked_ = std::move(fn); }
    server::Counters& Refusals() { return refusals_; }

    Verified VerifyIdToken(std::string_view token, std::int64_t nowSeconds, bool allowUnsigned) const {
        return idTokens_.Verify(token, nowSeconds, allowUnsigned);
    }
    std::string IssueIdToken(const std::string& uid, std::int64_t nowSeconds, std::int64_t authTime) const;

  private:
    HttpAnswer SignUp(std::int64_t nowMs, std::string_view peer);
    HttpAnswer Lookup(std::string_view body, std::int64_t nowMs) const;
    HttpAnswer Refresh(std::string_view body, std::int64_t nowMs);
    // Counts the refusal by reason and answers the error code.
    HttpAnswer Refused(std::string_view reason, std::string_view code) const;
    // A refresh token of a new generation, made live (remembering the
    // rotation it makes, when it replaces one); empty when not stored.
    std::string IssueRefreshToken(const std::string& uid, std::int64_t authTime, std::int64_t now,
                                  const std::string& replaced = {}, std::int64_t nowMs = 0);
    // The refresh token of a generation (the same each time for the same claims).
    std::string SignRefreshToken(const std::string& uid, std::int64_t authTime, std::int64_t issuedAt,
                                 const std::string& generation) const;
    // The answer of a refresh that made generation live at issuedAt.
    HttpAnswer RefreshAnswer(const std::string& uid, std::int64_t authTime, std::int64_t issuedAt,
                             const std::string& refreshToken) const;

    TokenSigner idTokens_;
    TokenSigner refreshTokens_;
    std::string projectId_;
    std::shared_ptr<SessionRegistry> registry_;
    std::string fingerprint_;
    RateLimiter signUps_;
    std::function<void(const std::string&)> onReuseRevoked_;
    mutable server::Counters refusals_{
        "velkoda_auth_refused_total",
        "Sign-ups, token look-ups and refreshes refused, by reason.",
        {"sign_up_rate", "refresh_reused", "refresh_revoked", "refresh_invalid", "token_invalid"}};
};

} // namespace velkoda::auth
