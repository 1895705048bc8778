/*
 * Stores a revoked user as a key that expires after keep_, and takes the existence of that key as
 * the answer.
 */
#include "server/redis/RedisRevocations.h"

#include "server/redis/RedisKeys.h"

namespace velkoda::server::redis {

bool RedisRevocations::Publish(const std::string& uid) {
    const auto reply = client_->Run({"SET", RevokedKey(uid), "1", "EX", std::to_string(keep_.count())});
    return reply && reply->type == Reply::Type::Status;
}

std::optional<bool> RedisRevocations::IsRevoked(const std::string& uid) {
    const auto reply = client_->Run({"EXISTS", RevokedKey(uid)});
    // No answer and an error reply both give empty, so the caller can tell "unknown" from "not
    // revoked".
    if (!reply || reply->type != Reply::Type::Integer) return std::nullopt;
    return reply->integer != 0;
}

} // namespace velkoda::server::redis
