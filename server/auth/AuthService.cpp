/*
 * Answers anonymous sign-up, account lookup and token refresh over HTTP, using ID tokens and
 * refresh tokens signed with two keys derived from one secret. Handle routes a request by path;
 * sign-up makes a uid and records its first refresh generation in the session registry before a
 * token goes out. Each later refresh checks the presented generation against that registry and
 * normally replaces it, so a refresh token is meant to be used once. The ID token carries no
 * generation: it is checked by signature and expiry, and lookup then asks the registry whether its
 * user was revoked.
 */
#include "auth/AuthService.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

namespace velkoda::auth {
namespace {

// The path must equal one of these three exactly, so a trailing slash or an extra prefix is not
// recognised.
constexpr std::string_view kSignUp = "/identitytoolkit.googleapis.com/v1/accounts:signUp";
constexpr std::string_view kLookup = "/identitytoolkit.googleapis.com/v1/accounts:lookup";
constexpr std::string_view kToken = "/securetoken.googleapis.com/v1/token";
// The LL suffix makes the product 64-bit: 365 days is 31,536,000 seconds. Each rotation counts it
// afresh from its own issue time, so a session in regular use does not run out.
constexpr std::int64_t kRefreshSeconds = 365LL * 24 * 3600;

// HMAC-SHA256 keyed by the secret over the label gives 32 raw bytes per label. Distinct labels
// keep an ID token from verifying as a refresh token, and changing a label invalidates the tokens
// already signed under it.
std::string Derive(const std::string& secret, std::string_view label) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
         reinterpret_cast<const unsigned char*>(label.data()), label.size(), out, &len);
    return std::string(reinterpret_cast<const char*>(out), len);
}

// Returns an empty string when the random source fails, which SignUp turns into a 500.
std::string NewUid() {
    static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[28];
    if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
    std::string uid;
    // 62 is the count of letters and digits without the array's closing NUL; a byte of 200, for
    // example, gives 200 % 62 = 14, the letter O.
    for (unsigned char b : bytes)
        uid += kChars[b % 62];
    return uid;
}

std::string_view PathOf(std::string_view target) {
    return target.substr(0, target.find('?'));
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Finds the first pair with this name in a form-encoded body and decodes its value; names are
// compared undecoded. An absent field and an empty one both come back as an empty string, so
// callers cannot tell them apart. For example, "a=1&t=x%2By" asked for "t" gives "x+y".
std::string FormValue(std::string_view body, std::string_view name) {
    std::size_t pos = 0;
    // When no further ampersand is found, amp is the body's size and pos ends one past it, which
    // stops the loop; an empty body takes one harmless pass.
    while (pos <= body.size()) {
        std::size_t amp = body.find('&', pos);
        if (amp == std::string_view::npos) amp = body.size();
        std::string_view pair = body.substr(pos, amp - pos);
        std::size_t eq = pair.find('=');
        if (eq != std::string_view::npos && pair.substr(0, eq) == name) {
            std::string out;
            std::string_view v = pair.substr(eq + 1);
            for (std::size_t i = 0; i < v.size(); ++i) {
                if (v[i] == '+') {
                    out += ' ';
                } else if (v[i] == '%' && i + 2 < v.size() && HexDigit(v[i + 1]) >= 0 &&
                           HexDigit(v[i + 2]) >= 0) {
                    // "%2B" becomes 2 * 16 + 11 = 43, a plus sign. A percent sign without two hex
                    // digits after it is kept as it stands by the last branch.
                    out += static_cast<char>(HexDigit(v[i + 1]) * 16 + HexDigit(v[i + 2]));
                    i += 2;
                } else {
                    out += v[i];
                }
            }
            return out;
        }
        pos = amp + 1;
    }
    return {};
}

HttpAnswer Json(int status, const nlohmann::json& body) {
    HttpAnswer a;
    a.status = status;
    a.body = body.dump();
    a.headers.emplace_back("Access-Control-Allow-Origin", "*");
    return a;
}

HttpAnswer Error(std::string_view code, int status = 400) {
    return Json(status,
                {{"error", {{"code", status}, {"message", code}, {"errors", nlohmann::json::array()}}}});
}

// 16 random bytes as 32 hex digits. Empty means the random source failed, and the caller must not
// issue a token then, because an empty generation marks a token from before rotation.
std::string NewGeneration() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

} // namespace

// A registry passed in the options wins over the file-backed one, which is how several processes
// can share sessions. The fingerprint is the first 16 bytes of a third derived value, written as
// 32 hex digits, so processes can compare secrets without showing them.
AuthService::AuthService(const std::string& secret, std::string projectId, AuthOptions options)
    : idTokens_(Derive(secret, "velkoda id token")), refreshTokens_(Derive(secret, "velkoda refresh token")),
      projectId_(std::move(projectId)),
      registry_(options.registry ? options.registry
                                 : std::make_shared<RefreshRegistry>(options.registryFile)),
      signUps_(options.signUpsPerMinute) {
    static constexpr char kHex[] = "0123456789abcdef";
    // The bytes are read as unsigned so that the shift and the mask both index within the 16 hex
    // digits.
    for (unsigned char b : Derive(secret, "velkoda secret fingerprint").substr(0, 16)) {
        fingerprint_ += kHex[b >> 4];
        fingerprint_ += kHex[b & 15];
    }
}

bool AuthService::Revoke(const std::string& uid) {
    return !uid.empty() && registry_->Revoke(uid);
}

bool AuthService::Owns(std::string_view target) {
    auto path = PathOf(target);
    return path == kSignUp || path == kLookup || path == kToken;
}

// authTime is the moment of sign-up and is carried unchanged through refreshes, while iat and exp
// move with nowSeconds.
std::string AuthService::IssueIdToken(const std::string& uid, std::int64_t nowSeconds,
                                      std::int64_t authTime) const {
    nlohmann::json claims = {
        {"provider_id", "anonymous"},
        {"iss", "https://securetoken.google.com/" + projectId_},
        {"aud", projectId_},
        {"auth_time", authTime},
        {"user_id", uid},
        {"sub", uid},
        {"iat", nowSeconds},
        {"exp", nowSeconds + kIdTokenSeconds},
        {"firebase", {{"identities", nlohmann::json::object()}, {"sign_in_provider", "anonymous"}}}};
    return idTokens_.Sign(claims);
}

// The token depends on nothing but its arguments and the key; the repeated answer in Refresh
// relies on this, so adding a random or clock-based claim here would break it.
std::string AuthService::SignRefreshToken(const std::string& uid, std::int64_t authTime,
                                          std::int64_t issuedAt, const std::string& generation) const {
    return refreshTokens_.Sign(
        {{"sub", uid}, {"auth_time", authTime}, {"exp", issuedAt + kRefreshSeconds}, {"g", generation}});
}

// Records the new generation first and signs only if the registry accepted it, so no token leaves
// that the registry does not know. An nowMs of zero means a first issue with nothing replaced;
// otherwise the rotation is stored with its grace deadline in milliseconds.
std::string AuthService::IssueRefreshToken(const std::string& uid, std::int64_t authTime, std::int64_t now,
                                           const std::string& replaced, std::int64_t nowMs) {
    const std::string generation = NewGeneration();
    if (generation.empty()) return {};
    const SessionRegistry::Rotation rotation{replaced, generation, now, nowMs + kRefreshGraceSeconds * 1000};
    if (!registry_->Issue(uid, generation, nowMs ? &rotation : nullptr)) return {};
    return SignRefreshToken(uid, authTime, now, generation);
}

HttpAnswer AuthService::RefreshAnswer(const std::string& uid, std::int64_t authTime, std::int64_t issuedAt,
                                      const std::string& refreshToken) const {
    std::string idToken = IssueIdToken(uid, issuedAt, authTime);
    return Json(200, {{"access_token", idToken},
                      {"expires_in", std::to_string(kIdTokenSeconds)},
                      {"token_type", "Bearer"},
                      {"refresh_token", refreshToken},
                      {"id_token", idToken},
                      {"user_id", uid},
                      {"project_id", projectId_}});
}

HttpAnswer AuthService::Handle(std::string_view method, std::string_view target, std::string_view body,
                               std::int64_t nowMs, std::string_view peer) {
    // Answered before the path is looked at, so a preflight for any target gets 204.
    if (method == "OPTIONS") {
        // Browsers ask first because of the JSON body and the client's headers.
        HttpAnswer a;
        a.status = 204;
        a.headers = {{"Access-Control-Allow-Origin", "*"},
                     {"Access-Control-Allow-Methods", "POST, OPTIONS"},
                     {"Access-Control-Allow-Headers", "*"},
                     {"Access-Control-Max-Age", "600"}};
        return a;
    }
    if (method != "POST") return Error("METHOD_NOT_ALLOWED");
    auto path = PathOf(target);
    if (path == kSignUp) return SignUp(nowMs, peer);
    if (path == kLookup) return Lookup(body, nowMs);
    if (path == kToken) return Refresh(body, nowMs);
    return Error("NOT_FOUND");
}

// The reason goes to the refusal counter, the code to the client.
HttpAnswer AuthService::Refused(std::string_view reason, std::string_view code) const {
    refusals_.Add(reason);
    return Error(code);
}

// The rate check comes first, so a refused peer costs neither random bytes nor a registry entry.
HttpAnswer AuthService::SignUp(std::int64_t nowMs, std::string_view peer) {
    // The client reports this as auth/too-many-requests.
    if (!signUps_.Allow(std::string(peer), nowMs)) {
        refusals_.Add("sign_up_rate");
        return Error("TOO_MANY_ATTEMPTS_TRY_LATER", 429);
    }
    std::string uid = NewUid();
    std::int64_t now = nowMs / 1000;
    std::string refresh = uid.empty() ? std::string() : IssueRefreshToken(uid, now, now);
    if (refresh.empty()) return Json(500, {{"error", {{"code", 500}, {"message", "INTERNAL_ERROR"}}}});
    return Json(200, {{"kind", "identitytoolkit#SignupNewUserResponse"},
                      {"idToken", IssueIdToken(uid, now, now)},
                      {"refreshToken", refresh},
                      {"expiresIn", std::to_string(kIdTokenSeconds)},
                      {"localId", uid}});
}

HttpAnswer AuthService::Lookup(std::string_view body, std::int64_t nowMs) const {
    // Parsing with exceptions off yields a discarded value for malformed JSON, which fails the
    // object test below.
    auto req = nlohmann::json::parse(body, nullptr, false);
    if (!req.is_object() || !req.contains("idToken") || !req["idToken"].is_string())
        return Refused("token_invalid", "INVALID_ID_TOKEN");
    auto v = idTokens_.Verify(req["idToken"].get<std::string>(), nowMs / 1000, false);
    // The comparison depends on the verifier's exact error text; rewording it there would turn
    // TOKEN_EXPIRED into INVALID_ID_TOKEN.
    if (!v.ok)
        return Refused("token_invalid", v.error == "expired token" ? "TOKEN_EXPIRED" : "INVALID_ID_TOKEN");
    std::string uid = v.claims["sub"].is_string() ? v.claims["sub"].get<std::string>() : "";
    // A revoked user's ID tokens are refused here as by the database.
    if (registry_->IsRevoked(uid)) return Refused("token_invalid", "USER_DISABLED");
    std::int64_t authTime =
        v.claims["auth_time"].is_number_integer() ? v.claims["auth_time"].get<std::int64_t>() : 0;
    nlohmann::json user = {{"localId", uid},
                           {"createdAt", std::to_string(authTime * 1000)},
                           {"lastLoginAt", std::to_string(authTime * 1000)},
                           {"providerUserInfo", nlohmann::json::array()}};
    return Json(200, {{"kind", "identitytoolkit#GetAccountInfoResponse"}, {"users", {user}}});
}

// Signature and expiry are checked before the registry is asked. Say g1 was exchanged for g2:
// sending g1 again within the grace time returns g2's answer once more, but after g2 became g3 the
// last rotation names g2 as replaced, so g1 ends the user.
HttpAnswer AuthService::Refresh(std::string_view body, std::int64_t nowMs) {
    if (FormValue(body, "grant_type") != "refresh_token")
        return Refused("refresh_invalid", "INVALID_GRANT_TYPE");
    std::string token = FormValue(body, "refresh_token");
    if (token.empty()) return Refused("refresh_invalid", "MISSING_REFRESH_TOKEN");
    auto v = refreshTokens_.Verify(token, nowMs / 1000, false);
    if (!v.ok) return Refused("refresh_invalid", "INVALID_REFRESH_TOKEN");
    std::string uid = v.claims["sub"].is_string() ? v.claims["sub"].get<std::string>() : "";
    std::int64_t authTime =
        v.claims["auth_time"].is_number_integer() ? v.claims["auth_time"].get<std::int64_t>() : 0;
    if (uid.empty()) return Refused("refresh_invalid", "INVALID_REFRESH_TOKEN");
    const std::string generation =
        v.claims.contains("g") && v.claims["g"].is_string() ? v.claims["g"].get<std::string>() : "";
    switch (registry_->Status(uid, generation)) {
    // The registry could not answer, so the token is neither accepted nor counted as a refusal,
    // and the client can try again with it.
    case SessionRegistry::Check::Unavailable:
        return Json(503, {{"error", {{"code", 503}, {"message", "UNAVAILABLE"}}}});
    case RefreshRegistry::Check::Revoked:
        refusals_.Add("refresh_revoked");
        return Error("USER_DISABLED");
    case RefreshRegistry::Check::Superseded: {
        // The token just replaced, sent again moments later: the answer was
        // lost on its way, and the phone gets it once more (made again: the
        // same claims sign to the same tokens, on whichever process).
        if (const auto last = registry_->LastRotation(uid, nowMs); last && last->replaced == generation)
            return RefreshAnswer(uid, authTime, last->issuedAt,
                                 SignRefreshToken(uid, authTime, last->issuedAt, last->next));
        // Someone else holds this user's newer token (or this one was copied):
        // end the user rather than let two holders share it.
        refusals_.Add("refresh_reused");
        registry_->Revoke(uid);
        // The callback is optional; it lets the owner of this service act on a revocation that
        // started here.
        if (onReuseRevoked_) onReuseRevoked_(uid);
        return Error("TOKEN_EXPIRED");
    }
    case RefreshRegistry::Check::Unknown:
        // Only tokens from before rotation (without a generation) may start one.
        if (!generation.empty()) return Refused("refresh_invalid", "INVALID_REFRESH_TOKEN");
        break;
    case RefreshRegistry::Check::Current:
        break;
    }
    std::int64_t now = nowMs / 1000;
    std::string next = IssueRefreshToken(uid, authTime, now, generation, nowMs);
    // Covers both a failed random source and a registry that did not take the new generation.
    if (next.empty()) return Json(503, {{"error", {{"code", 503}, {"message", "UNAVAILABLE"}}}});
    return RefreshAnswer(uid, authTime, now, next);
}

} // namespace velkoda::auth
