#pragma once
// Which refresh token of each user is the live one, and which users were
// revoked: the sign-in's only stored state. RefreshRegistry keeps it in a
// file of this process; a registry in Redis (server/redis) shares it between
// the database processes there, so a user signed in on one may refresh on
// another. Calls may wait for the store (a few hundred milliseconds at most);
// IsRevoked never does.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velkoda::auth {

class SessionRegistry {
  public:
    virtual ~SessionRegistry() = default;

    enum class Check {
        Current,    // the live generation
        Superseded, // an older one: a token used twice
        Unknown,    // a user this registry never saw (tokens made before it existed)
        Revoked,
        Unavailable, // the store did not answer: nothing can be told
    };
    virtual Check Status(const std::string& uid, const std::string& generation) const = 0;

    // A refresh that replaced one generation by the next: a phone whose
    // answer was lost sends the replaced token again, and until untilMs gets
    // the same answer, made again from this (nothing secret is kept).
    struct Rotation {
        std::string replaced;
        std::string next;
        std::int64_t issuedAt = 0; // seconds: the new tokens' iat
        std::int64_t untilMs = 0;
    };
    // Makes generation the live one (remembering the rotation that made it,
    // when given); false when it could not be stored.
    virtual bool Issue(const std::string& uid, const std::string& generation,
                       const Rotation* rotation = nullptr) = 0;
    // The user's last rotation still within its grace, if any.
    virtual std::optional<Rotation> LastRotation(const std::string& uid, std::int64_t nowMs) const = 0;
    // The user's refresh tokens stop working for good; false when not stored.
    virtual bool Revoke(const std::string& uid) = 0;
    // From what this process knows now; never waits.
    virtual bool IsRevoked(const std::string& uid) const = 0;
    // Once the start has gone well (a file is rewritten compactly): what was
    // found worth a log line.
    virtual std::vector<std::string> Settle() { return {}; }
};

} // namespace velkoda::auth
