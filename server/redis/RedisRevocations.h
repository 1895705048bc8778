#pragma once
// Revoked users, shared through Redis so that a game process running apart
// from the database refuses them at once rather than when their ID token
// expires. The database role publishes each revocation for as long as an ID
// token issued before it can live; after that the token is expired anyway and
// no new one is issued (the user's refresh tokens are revoked where they are
// kept, by the database role).
//
// Publishing never waits for Redis: revocations are queued and written by a
// thread of their own, in batches, and kept (up to kMaxQueued) while Redis
// is away; each is written for what is left of its time once Redis is back.
#include "server/redis/RedisClient.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace velkoda::server::redis {

class RedisRevocations {
  public:
    static constexpr std::size_t kMaxQueued = 100000;

    // keep: how long a revocation is published (an ID token's life and a margin).
    RedisRevocations(std::shared_ptr<RedisClient> client, std::chrono::seconds keep);
    ~RedisRevocations();
    RedisRevocations(const RedisRevocations&) = delete;
    RedisRevocations& operator=(const RedisRevocations&) = delete;

    // Queues the revocation; returns at once.
    void Publish(const std::string& uid);
    // Waits until every revocation queued so far is in Redis (tests, shutdown); false on timeout.
    bool Flush(std::chrono::milliseconds timeout);
    // Empty when Redis cannot be reached.
    std::optional<bool> IsRevoked(const std::string& uid);

  private:
    struct Queued {
        std::string uid;
        std::chrono::steady_clock::time_point at;
    };
    void Loop();

    std::shared_ptr<RedisClient> client_;
    std::chrono::seconds keep_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<Queued> queue_;
    bool busy_ = false;
    bool stopping_ = false;
    bool warned_ = false; // a log line says revocations wait for Redis
    std::thread thread_;  // started with the first revocation
};

} // namespace velkoda::server::redis
