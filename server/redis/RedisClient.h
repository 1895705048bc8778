#pragma once
// A few connections to one Redis server, shared by the server's threads (each
// command takes a free connection). The only place that knows the wire client.
//
// A connection that fails is dropped, reopened at the next command (at most
// every 250 ms while Redis stays away) and the command is sent once more on
// the new connection at once; so every command sent through here must be safe to run
// twice (reads, SET, DEL, and scripts that recognise a repeated request).
// While Redis cannot be reached every command answers empty at once, and one
// log line says so; another says when it is back.
#include "server/ServerConfig.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace velkoda::server::redis {

struct Reply {
    enum class Type { Nil, Integer, String, Array, Status, Error };
    Type type = Type::Nil;
    long long integer = 0;
    std::string text; // String, Status, Error
    std::vector<Reply> elements;
};

using Command = std::vector<std::string>;

class RedisClient {
  public:
    RedisClient(RedisAddress address, unsigned connections,
                std::chrono::milliseconds timeout = std::chrono::milliseconds(1000));
    ~RedisClient();
    RedisClient(const RedisClient&) = delete;
    RedisClient& operator=(const RedisClient&) = delete;

    // One command; empty when Redis could not be reached. A Redis error
    // reply is a Reply of Type::Error.
    std::optional<Reply> Run(const Command& command);
    // Several commands in one round trip, answers in order.
    std::optional<std::vector<Reply>> Pipeline(const std::vector<Command>& commands);
    // A Lua script by its digest (EVALSHA), sent whole (EVAL) when Redis does
    // not know it (after a restart or SCRIPT FLUSH).
    std::optional<Reply> Script(const std::string& body, const std::string& digest,
                                const std::vector<std::string>& keys, const std::vector<std::string>& args);
    // The digest Redis knows a script by (SHA-1, hex).
    static std::string Digest(const std::string& body);

    // Counts the connections opened so far; a change means Redis may have lost what it held.
    std::uint64_t Connects() const { return connects_.load(); }
    const RedisAddress& Address() const { return address_; }

  private:
    struct Slot;
    std::optional<std::vector<Reply>> Exchange(const std::vector<Command>& commands);
    bool Open(Slot& slot);
    Slot& Acquire();
    void ReleaseSlot(Slot& slot);
    void NoteDown(const std::string& why, bool connectFailed = false);
    void NoteUp();

    RedisAddress address_;
    std::chrono::milliseconds timeout_;
    std::vector<std::unique_ptr<Slot>> slots_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::atomic<std::uint64_t> connects_{0};
    std::mutex stateMutex_;
    bool down_ = false;           // an outage has been logged
    bool connectFailing_ = false; // the last connect failed: the next waits for nextAttempt_
    std::chrono::steady_clock::time_point nextAttempt_{};
};

} // namespace velkoda::server::redis
