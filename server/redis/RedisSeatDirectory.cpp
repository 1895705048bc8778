/*
 * Reads a room's seats with one GET per call and caches nothing, telling a room without seats from
 * a Redis that gave no usable answer.
 */
#include "server/redis/RedisSeatDirectory.h"

#include "server/redis/RedisKeys.h"

namespace velkoda::server::redis {

std::optional<std::vector<std::string>> RedisSeatDirectory::Seats(const std::string& room) {
    const auto reply = client_->Run({"GET", SeatsKey(room)});
    if (!reply) return std::nullopt;
    // A missing key is a real answer, an empty list; nullopt means the seats are not known.
    if (reply->type == Reply::Type::Nil) return std::vector<std::string>{};
    if (reply->type != Reply::Type::String) return std::nullopt;
    return SplitSeats(reply->text);
}

} // namespace velkoda::server::redis
