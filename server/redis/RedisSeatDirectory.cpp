/*
 * Reads a room's seat text from Redis and splits it into uids in seat order.
 */
#include "server/redis/RedisSeatDirectory.h"

#include "server/redis/RedisKeys.h"

namespace velkoda::server::redis {

std::optional<std::vector<std::string>> RedisSeatDirectory::Seats(const std::string& room) {
    const auto reply = client_->Run({"GET", SeatsKey(room)});
    if (!reply) return std::nullopt;
    std::vector<std::string> uids;
    // A missing key is a room without seats, not a failure, so it gives an empty list rather than
    // an empty optional.
    if (reply->type == Reply::Type::Nil) return uids;
    if (reply->type != Reply::Type::String) return std::nullopt;
    std::size_t start = 0;
    while (start < reply->text.size()) {
        const auto blank = reply->text.find(' ', start);
        const auto end = blank == std::string::npos ? reply->text.size() : blank;
        // For "ab cd" the blank at 2 yields "ab" and moves start to 3; "cd" then ends at the
        // text's size, 5. Repeated blanks yield no uid.
        if (end > start) uids.push_back(reply->text.substr(start, end - start));
        start = end + 1;
    }
    return uids;
}

} // namespace velkoda::server::redis
