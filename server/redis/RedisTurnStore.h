#pragma once
// The turn store shared by several game endpoints: each room's turn in Redis
// (key layout in RedisKeys.h), every step one Lua script, so the step is
// atomic across processes. Each step carries a random request id; a step sent
// again after a lost connection is recognised and answered as before, never
// applied twice. For a game-only process, whose seats are in Redis too, the
// seat check is part of the same step (one round trip).
#include "server/game/PlayerCheck.h"
#include "server/game/TurnStore.h"
#include "server/redis/RedisClient.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <random>

namespace velkoda::server::redis {

class RedisTurnStore : public game::TurnStore, public game::SeatedTurns {
  public:
    RedisTurnStore(std::shared_ptr<RedisClient> client, std::chrono::seconds roomIdle);

    std::optional<game::TurnStep> Apply(const std::string& room, game::TurnAction action, int player,
                                        int drawn, game::TurnTime time = {}) override;
    bool Forget(const std::string& room) override;
    std::string Describe() const override;
    bool MayWait() const override { return true; }

    // Seated steps read the seats the database role publishes (RedisKeys.h).
    std::optional<Outcome> ApplySeated(const std::string& room, const std::string& uid,
                                       game::TurnAction action, int drawn, game::TurnTime time) override;

  private:
    std::string RequestId();
    std::optional<Outcome> Step(const std::string& room, const std::string& who, bool seated,
                                game::TurnAction action, int drawn, game::TurnTime time);

    std::shared_ptr<RedisClient> client_;
    std::string idleSeconds_;
    std::string digest_;
    std::mutex rngMutex_;
    std::mt19937_64 rng_;
};

} // namespace velkoda::server::redis
