/*
 * Keeps each user's live generation and last rotation in a Redis hash and mirrors the revoked
 * users in revoked_. Status, Issue and LastRotation go to Redis, the first two after a look at the
 * mirror, while IsRevoked reads the mirror alone. The mirror only grows: LoadRevoked, the feed's
 * messages and a local Revoke add to it. The feed's handlers run on the subscriber's thread, so
 * mutex_ guards the mirror and callbackMutex_ the callback.
 */
#include "server/redis/RedisSessionRegistry.h"

#include "server/redis/RedisKeys.h"
#include "server/redis/RedisSubscriber.h"

#include <stdexcept>

namespace velkoda::server::redis {
namespace {

// A new generation for a user who was never revoked, with the rotation that
// made it when ARGV has one (replaced, issued at, until). Answers 1, or 0 (revoked).
const std::string kIssue = R"lua(
if redis.call('HEXISTS', KEYS[1], 'revoked') == 1 then return 0 end
redis.call('HSET', KEYS[1], 'g', ARGV[1])
if #ARGV == 4 then
  redis.call('HSET', KEYS[1], 'replaced', ARGV[2], 'next', ARGV[1], 'iat', ARGV[3], 'until', ARGV[4])
else
  redis.call('HDEL', KEYS[1], 'replaced', 'next', 'iat', 'until')
end
return 1
)lua";

} // namespace

RedisSessionRegistry::RedisSessionRegistry(RedisAddress address)
    // Sign-ins wait for Redis's disk too (see RedisTreeOptions::timeout).
    : client_(std::make_shared<RedisClient>(address, 4, std::chrono::milliseconds(2000))),
      channel_(RevocationsChannel(address.db)) {
    // Loading before the feed exists makes a silent Redis fail the constructor with no thread yet
    // started.
    if (!LoadRevoked())
        throw std::runtime_error("redis " + address.ToString() +
                                 " does not answer: the sign-in keeps its users there ([database] store)");
    RedisSubscriber::Handler handler;
    // Runs on the first confirmation too, which covers revocations made between the load above and
    // the subscription.
    handler.subscribed = [this](const std::vector<std::string>&) {
        LoadRevoked(); // what came while the feed was away
    };
    handler.messages = [this](std::vector<std::pair<std::string, std::string>>& messages) {
        for (const auto& [channel, uid] : messages) {
            {
                std::lock_guard lock(mutex_);
                revoked_.insert(uid);
            }
            // The uid is already in the mirror and mutex_ is free again, so the callback may call
            // IsRevoked and finds the user revoked. It must not call OnRevoked, which would wait
            // for this same lock.
            std::lock_guard lock(callbackMutex_);
            if (onRevoked_) onRevoked_(uid);
        }
    };
    // A plain channel: one for the whole deployment.
    feed_ = std::make_unique<RedisSubscriber>(address, false, std::move(handler));
    feed_->Subscribe(channel_);
}

RedisSessionRegistry::~RedisSessionRegistry() {
    // Joins the feed's thread while the mirror, the mutexes and the callback its handlers use
    // still exist.
    feed_.reset();
}

// The lock is taken only once the reply is here, so IsRevoked does not wait behind Redis. A failed
// read leaves the mirror as it was.
bool RedisSessionRegistry::LoadRevoked() {
    const auto reply = client_->Run({"SMEMBERS", RevokedUsersKey()});
    if (!reply || reply->type != Reply::Type::Array) return false;
    std::lock_guard lock(mutex_);
    for (const auto& uid : reply->elements)
        revoked_.insert(uid.text);
    return true;
}

void RedisSessionRegistry::OnRevoked(std::function<void(const std::string& uid)> fn) {
    std::lock_guard lock(callbackMutex_);
    onRevoked_ = std::move(fn);
}

void RedisSessionRegistry::CheckSecret(const std::string& fingerprint) {
    const auto replies =
        client_->Pipeline({{"SET", SecretCheckKey(), fingerprint, "NX"}, {"GET", SecretCheckKey()}});
    if (!replies || replies->size() != 2 || replies->back().type != Reply::Type::String)
        throw std::runtime_error("redis " + client_->Address().ToString() + " does not answer");
    if (replies->back().text != fingerprint)
        throw std::runtime_error(
            "this process's auth-secret.key is not the one the other database processes on redis " +
            client_->Address().ToString() +
            " sign with: copy theirs into --data-dir (or delete velkoda:auth-secret-check in Redis when "
            "every process there has been given a new one)");
}

bool RedisSessionRegistry::Connected() const {
    return client_->Available() && feed_->Connected();
}

auth::SessionRegistry::Check RedisSessionRegistry::Status(const std::string& uid,
                                                          const std::string& generation) const {
    if (IsRevoked(uid)) return Check::Revoked;
    const auto reply = client_->Run({"HMGET", UserKey(uid, "refresh"), "g", "revoked"});
    if (!reply || reply->type != Reply::Type::Array || reply->elements.size() != 2) return Check::Unavailable;
    // Checked before g because Revoke deletes g: in the other order a revoked user would come out
    // as Unknown.
    if (reply->elements[1].type != Reply::Type::Nil) return Check::Revoked;
    if (reply->elements[0].type == Reply::Type::Nil) return Check::Unknown;
    return reply->elements[0].text == generation ? Check::Current : Check::Superseded;
}

// The script tests and writes in one atomic step, so a revocation made by another process cannot
// fall between the two. False covers both a revoked user and a Redis that did not answer.
bool RedisSessionRegistry::Issue(const std::string& uid, const std::string& generation,
                                 const Rotation* rotation) {
    if (IsRevoked(uid)) return false;
    // One argument makes the script clear the previous rotation, four make it store a new one; the
    // order must match ARGV in kIssue.
    std::vector<std::string> args{generation};
    if (rotation) {
        args.push_back(rotation->replaced);
        args.push_back(std::to_string(rotation->issuedAt));
        args.push_back(std::to_string(rotation->untilMs));
    }
    static const std::string digest = RedisClient::Digest(kIssue);
    const auto reply = client_->Script(kIssue, digest, {UserKey(uid, "refresh")}, args);
    return reply && reply->type == Reply::Type::Integer && reply->integer == 1;
}

std::optional<auth::SessionRegistry::Rotation> RedisSessionRegistry::LastRotation(const std::string& uid,
                                                                                  std::int64_t nowMs) const {
    const auto reply = client_->Run({"HMGET", UserKey(uid, "refresh"), "replaced", "next", "iat", "until"});
    if (!reply || reply->type != Reply::Type::Array || reply->elements.size() != 4) return std::nullopt;
    const auto& e = reply->elements;
    // A user whose last Issue had no rotation lacks these fields and gets nullopt.
    for (const auto& field : e)
        if (field.type != Reply::Type::String) return std::nullopt;
    Rotation r{e[0].text, e[1].text, std::atoll(e[2].text.c_str()), std::atoll(e[3].text.c_str())};
    // The limit is inclusive: with untilMs 10000 the rotation is still given at 10000 and no
    // longer at 10001.
    if (nowMs > r.untilMs) return std::nullopt;
    return r;
}

// SADD goes before PUBLISH so that a process which subscribes too late for the message finds the
// uid when it loads the set. The local mirror is updated here without waiting for the message to
// come back through the feed.
bool RedisSessionRegistry::Revoke(const std::string& uid) {
    const auto replies = client_->Pipeline({{"HSET", UserKey(uid, "refresh"), "revoked", "1"},
                                            {"HDEL", UserKey(uid, "refresh"), "g"},
                                            {"SADD", RevokedUsersKey(), uid},
                                            {"PUBLISH", channel_, uid}});
    if (!replies || replies->size() != 4 || replies->front().type == Reply::Type::Error) return false;
    std::lock_guard lock(mutex_);
    revoked_.insert(uid);
    return true;
}

bool RedisSessionRegistry::IsRevoked(const std::string& uid) const {
    std::lock_guard lock(mutex_);
    return revoked_.contains(uid);
}

} // namespace velkoda::server::redis
