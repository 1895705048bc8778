#pragma once
// Revoked users, shared through Redis so that a game process running apart
// from the database refuses them at once rather than when their ID token
// expires. The database role publishes each revocation for as long as an ID
// token issued before it can live; after that the token is expired anyway and
// no new one is issued (the user's refresh tokens are revoked where they are
// kept, by the database role).
#include "server/redis/RedisClient.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace velkoda::server::redis {

class RedisRevocations {
  public:
    // keep: how long a revocation is published (an ID token's life and a margin).
    RedisRevocations(std::shared_ptr<RedisClient> client, std::chrono::seconds keep)
        : client_(std::move(client)), keep_(keep) {}
    // False when Redis could not take it (logged by the caller).
    bool Publish(const std::string& uid);
    // Empty when Redis cannot be reached.
    std::optional<bool> IsRevoked(const std::string& uid);

  private:
    std::shared_ptr<RedisClient> client_;
    std::chrono::seconds keep_;
};

} // namespace velkoda::server::redis
