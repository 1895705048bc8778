/*
 * Carries seat changes from the callers to Redis on one background thread. Changed puts a room's
 * newest seats in pending_; Loop swaps that map out under mutex_, writes it with the lock
 * released, and puts it back if the write fails. From time to time Loop also writes all rooms, as
 * supplied by everyRoom_, and then sets a marker key that it later checks to see whether Redis
 * still has its data. wake_ rouses the thread, and done_ tells Flush to look again.
 */
#include "server/redis/RedisSeatPublisher.h"

#include "server/core/Log.h"
#include "server/redis/RedisKeys.h"

#include <algorithm>

namespace velkoda::server::redis {

namespace {

constexpr std::size_t kBatch = 500;              // commands per round trip
constexpr std::chrono::milliseconds kRetry{250}; // while Redis is away
// How often Redis is asked whether it still holds the seats.
constexpr std::chrono::milliseconds kHeartbeat{1000};

std::string Joined(const std::vector<std::string>& uids) {
    std::string text;
    for (const auto& uid : uids)
        text += (text.empty() ? "" : " ") + uid;
    return text;
}

} // namespace

// thread_ is the last member in the class, so the mutex, the conditions and the flags exist before
// Loop starts using them. Keep it last.
RedisSeatPublisher::RedisSeatPublisher(std::shared_ptr<RedisClient> client, std::chrono::seconds roomIdle,
                                       std::function<Seats()> everyRoom)
    : client_(std::move(client)), idle_(roomIdle), everyRoom_(std::move(everyRoom)),
      thread_([this] { Loop(); }) {}

// Loop ends at its next check of stopping_, so changes still pending then are not written; call
// Flush first if they must be.
RedisSeatPublisher::~RedisSeatPublisher() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void RedisSeatPublisher::Changed(const std::string& room, const std::vector<std::string>& uids) {
    {
        std::lock_guard lock(mutex_);
        pending_[room] = uids; // only the latest state of a room matters
    }
    wake_.notify_one();
}

bool RedisSeatPublisher::Flush(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    wake_.notify_one();
    // An empty pending_ is not enough: Loop empties it before it writes, and busy_ covers the time
    // until that write has ended.
    return done_.wait_for(lock, timeout, [this] { return pending_.empty() && !busy_; });
}

// Stops at the first failed batch and returns false, though earlier batches may already be stored.
// Repeating the whole call is harmless, as SET and DEL give the same result twice.
bool RedisSeatPublisher::Write(const Seats& rooms, bool roomsChanged) {
    std::vector<Command> batch;
    const std::string idle = std::to_string(idle_.count());
    auto send = [&]() {
        if (batch.empty()) return true;
        const auto replies = client_->Pipeline(batch);
        batch.clear();
        if (!replies) return false;
        for (const auto& r : *replies)
            if (r.type == Reply::Type::Error) {
                Log(LogLevel::Error,
                    "redis " + client_->Address().ToString() + ": seats not written: " + r.text);
                return false;
            }
        return true;
    };
    for (const auto& [room, uids] : rooms) {
        if (uids.empty())
            batch.push_back({"DEL", SeatsKey(room)});
        else
            batch.push_back({"SET", SeatsKey(room), Joined(uids), "EX", idle});
        // A room that begins or ends starts its turns afresh.
        if (roomsChanged && uids.size() < 2) batch.push_back({"DEL", TurnKey(room)});
        // A room can add two commands, so a batch of 499 may grow to 501 before it is sent.
        if (batch.size() >= kBatch && !send()) return false;
    }
    return send();
}

bool RedisSeatPublisher::WriteAll() {
    Seats all = everyRoom_ ? everyRoom_() : Seats{};
    for (auto it = all.begin(); it != all.end();)
        it = it->second.empty() ? all.erase(it) : std::next(it);
    // Passes false because a routine rewrite must leave running turns alone; with true, a room
    // with a single seat would lose its turn state.
    if (!Write(all, false)) return false;
    // Set last, so that a write that broke off halfway does not leave a new marker behind.
    const auto marked = client_->Run({"SET", SeatsMarkerKey(), "1"});
    if (!marked || marked->type == Reply::Type::Error) return false;
    Log(LogLevel::Info, "redis " + client_->Address().ToString() + ": seats of " +
                            std::to_string(all.size()) + " room(s) written");
    return true;
}

void RedisSeatPublisher::Loop() {
    std::uint64_t writtenAtConnect = 0; // Connects() when every room was last written; 0: never
    auto nextFull = std::chrono::steady_clock::now();
    bool markerGone = false;
    // Held throughout the loop except around Redis calls, so Changed never waits for the network.
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        const auto now = std::chrono::steady_clock::now();
        const bool full =
            writtenAtConnect == 0 || client_->Connects() != writtenAtConnect || now >= nextFull || markerGone;
        if (pending_.empty() && !full) {
            done_.notify_all();
            // Only a wait that timed out leads to the marker check; a wake-up from Changed goes
            // straight back to the top to write.
            if (wake_.wait_until(lock, std::min(nextFull, now + kHeartbeat)) == std::cv_status::timeout &&
                pending_.empty() && !stopping_) {
                // A Redis that restarted empty, or lost its data, has no marker: write everything again.
                lock.unlock();
                const auto marker = client_->Run({"EXISTS", SeatsMarkerKey()});
                lock.lock();
                // No answer leaves this false: an unreachable Redis has not shown that its data is
                // gone.
                markerGone = marker && marker->type == Reply::Type::Integer && marker->integer == 0;
            }
            continue;
        }
        markerGone = false;
        Seats batch;
        batch.swap(pending_);
        busy_ = true;
        lock.unlock();
        bool ok = true;
        if (full) {
            ok = WriteAll();
            if (ok) {
                // Read after the write, because the write may itself open a connection. The first
                // one moves the counter from 0 to 1; storing the earlier 0 would cause another
                // full write at once.
                writtenAtConnect = client_->Connects();
                // With an idle time of 900 s the next full write is due after 300 s, well before
                // the keys expire.
                nextFull = std::chrono::steady_clock::now() + idle_ / 3;
            }
        }
        // Needed even after a full write, which sends no DEL for rooms that ended and resets no
        // turns.
        if (ok) ok = Write(batch, true);
        lock.lock();
        busy_ = false;
        if (!ok) {
            for (auto& [room, uids] : batch)
                pending_.emplace(room, std::move(uids)); // a newer change of the room wins
            done_.notify_all();
            // The condition looks only at stopping_, so new changes do not cut the pause short,
            // but the destructor does.
            wake_.wait_for(lock, kRetry, [this] { return stopping_; });
        }
    }
}

} // namespace velkoda::server::redis
