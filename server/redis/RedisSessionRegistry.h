#pragma once
// The sign-in's registry in Redis, shared by the database processes there:
// a user signed in on one process refreshes and reconnects on any other.
//
//   velkoda:{user:UID}:refresh  hash  g the live refresh generation, revoked 1, and the
//                                     last rotation (replaced, next, iat, until)
//   velkoda:revoked-users       set   every revoked user (to load at start)
//   channel velkoda:revocations:DB    each revocation as it happens
//
// Every process keeps the revoked users in memory (loaded at start and again
// whenever its feed comes back, then one by one from the channel), so the
// database's check of each sign-in never waits for Redis; a revocation made
// on one process signs the user's connections out on every other.
#include "auth/SessionRegistry.h"
#include "server/redis/RedisClient.h"

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace velkoda::server::redis {

class RedisSubscriber;

class RedisSessionRegistry final : public auth::SessionRegistry {
  public:
    // Throws std::runtime_error when Redis does not answer at start.
    explicit RedisSessionRegistry(RedisAddress address);
    ~RedisSessionRegistry() override;

    Check Status(const std::string& uid, const std::string& generation) const override;
    bool Issue(const std::string& uid, const std::string& generation,
               const Rotation* rotation = nullptr) override;
    std::optional<Rotation> LastRotation(const std::string& uid, std::int64_t nowMs) const override;
    bool Revoke(const std::string& uid) override;
    bool IsRevoked(const std::string& uid) const override;

    // Called (on the feed's thread) for each revocation that arrives, made
    // here or elsewhere. Set once; cleared (empty) before what it calls goes.
    void OnRevoked(std::function<void(const std::string& uid)> fn);
    // Whether the revocations feed is up.
    bool Connected() const;
    // Every process sharing users signs with one secret: the first to start
    // names it in Redis, the others must match. Throws std::runtime_error
    // (saying what to copy where) when this one differs.
    void CheckSecret(const std::string& fingerprint);

  private:
    bool LoadRevoked();

    std::shared_ptr<RedisClient> client_;
    std::string channel_;
    mutable std::mutex mutex_;
    std::set<std::string> revoked_;
    std::mutex callbackMutex_; // held while the callback runs, so clearing it waits
    std::function<void(const std::string&)> onRevoked_;
    std::unique_ptr<RedisSubscriber> feed_;
};

} // namespace velkoda::server::redis
