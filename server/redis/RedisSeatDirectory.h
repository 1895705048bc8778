#pragma once
// The rooms' seats as the database role publishes them to Redis, for a game
// endpoint that runs apart from the database.
#include "server/game/PlayerCheck.h"
#include "server/redis/RedisClient.h"

#include <memory>

namespace velkoda::server::redis {

class RedisSeatDirectory : public game::SeatDirectory {
  public:
    explicit RedisSeatDirectory(std::shared_ptr<RedisClient> client) : client_(std::move(client)) {}
    std::optional<std::vector<std::string>> Seats(const std::string& room) override;

  private:
    std::shared_ptr<RedisClient> client_;
};

} // namespace velkoda::server::redis
