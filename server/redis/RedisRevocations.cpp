/*
 * Publish puts a uid and its time on queue_, and Loop, on its own thread, turns the front of the
 * queue into SET commands with an expiry. An entry leaves the queue after Redis has accepted its
 * batch, so a failed round trip is simply repeated. mutex_ guards the queue and the flags and is
 * released while Redis is being waited for. IsRevoked asks Redis directly and does not look at the
 * queue, so a revocation still waiting here reads as not revoked.
 */
#include "server/redis/RedisRevocations.h"

#include "server/core/Log.h"
#include "server/redis/RedisKeys.h"

#include <algorithm>

namespace velkoda::server::redis {

namespace {
constexpr std::size_t kBatch = 500; // revocations per round trip
} // namespace

RedisRevocations::RedisRevocations(std::shared_ptr<RedisClient> client, std::chrono::seconds keep)
    : client_(std::move(client)), keep_(keep) {}

// Loop ends at its next check of stopping_, even with entries queued; a caller that needs them
// written calls Flush first.
RedisRevocations::~RedisRevocations() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void RedisRevocations::Publish(const std::string& uid) {
    {
        std::lock_guard lock(mutex_);
        // The oldest entry goes first, as it has the least time left to be published.
        if (queue_.size() >= kMaxQueued) {
            Log(LogLevel::Warning, "user " + queue_.front().uid +
                                       ": revocation dropped from the queue for Redis (" +
                                       std::to_string(kMaxQueued) + " wait)");
            queue_.pop_front();
        }
        queue_.push_back({uid, std::chrono::steady_clock::now()});
        if (!thread_.joinable()) thread_ = std::thread([this] { Loop(); });
    }
    wake_.notify_one();
}

// With nothing ever published there is no thread and the predicate holds at once, so this returns
// true without waiting.
bool RedisRevocations::Flush(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return done_.wait_for(lock, timeout, [this] { return queue_.empty() && !busy_; });
}

void RedisRevocations::Loop() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (queue_.empty()) {
            done_.notify_all();
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            continue;
        }
        const std::size_t n = std::min(queue_.size(), kBatch);
        std::vector<Queued> batch(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
        busy_ = true;
        lock.unlock();
        std::vector<Command> commands;
        const auto now = std::chrono::steady_clock::now();
        for (const auto& q : batch) {
            // Time spent in the queue counts against keep_: with 3900 seconds to keep and 600
            // waited, the key gets EX 3300. Entries with nothing left are skipped, since Redis
            // answers EX 0 with an error and that would hold up the whole batch.
            const auto left = keep_ - std::chrono::duration_cast<std::chrono::seconds>(now - q.at);
            if (left.count() > 0)
                commands.push_back({"SET", RevokedKey(q.uid), "1", "EX", std::to_string(left.count())});
        }
        bool ok = true;
        if (!commands.empty()) {
            const auto replies = client_->Pipeline(commands);
            // One reply that is not a status keeps the whole batch queued. Sending it again is
            // harmless, because SET just writes the same key with a newer expiry.
            ok = replies && std::all_of(replies->begin(), replies->end(),
                                        [](const Reply& r) { return r.type == Reply::Type::Status; });
        }
        lock.lock();
        busy_ = false;
        if (ok) {
            queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
            if (std::exchange(warned_, false))
                Log(LogLevel::Info,
                    "redis " + client_->Address().ToString() + ": the revocations that waited are published");
            continue;
        }
        if (!std::exchange(warned_, true))
            Log(LogLevel::Warning,
                "redis " + client_->Address().ToString() +
                    " did not take a revocation: game processes elsewhere refuse the user once it is "
                    "back (or when the ID token expires, within an hour); it is kept and sent again");
        done_.notify_all();
        // Only stopping ends this pause early; a new Publish does not, so an outage is not met
        // with a retry for each revocation.
        wake_.wait_for(lock, RedisClient::kRetry, [this] { return stopping_; });
    }
}

std::optional<bool> RedisRevocations::IsRevoked(const std::string& uid) {
    const auto reply = client_->Run({"EXISTS", RevokedKey(uid)});
    if (!reply || reply->type != Reply::Type::Integer) return std::nullopt;
    return reply->integer != 0;
}

} // namespace velkoda::server::redis
