#pragma once
// A few connections to one Redis server, shared by the server's threads (each
// command takes a free connection). The only place that knows the wire client.
//
// Every call is bounded: connecting and each command give up after the
// timeout (a few hundred milliseconds), and waiting for a free connection
// does too. A command that fails marks Redis as away: from then on every
// command answers empty at once, without touching the network, until the
// client's own watch thread reaches Redis again (it tries every 250 ms while
// Redis is away, and pings it every second while it answers, so a Redis that
// hangs is noticed without a request paying for it). One log line says when
// Redis goes away, another when it is back.
//
// A connection Redis closed (a restart) fails at its first use and the
// command is sent once more on a new connection at once; so every command
// sent through here must be safe to run twice (reads, SET, DEL, and scripts
// that recognise a repeated request). A command that timed out is not sent
// again.
//
// The calls block the calling thread for at most about twice the timeout:
// make them from a thread that may wait (the HTTP routes that need Redis run
// off the I/O threads, background publishers have their own).
#include "server/ServerConfig.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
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
    static constexpr std::chrono::milliseconds kDefaultTimeout{300};
    // How often the watch thread tries again while Redis is away.
    static constexpr std::chrono::milliseconds kRetry{250};
    // How often it pings a Redis that answers.
    static constexpr std::chrono::milliseconds kHeartbeat{1000};

    RedisClient(RedisAddress address, unsigned connections,
                std::chrono::milliseconds timeout = kDefaultTimeout);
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

    // False while Redis is away (the last command or ping failed); no
    // network is touched to tell. For readiness checks.
    bool Available() const { return !down_.load(); }
    // Counts the connections opened so far; a change means Redis may have lost what it held.
    std::uint64_t Connects() const { return connects_.load(); }
    const RedisAddress& Address() const { return address_; }

  private:
    struct Slot;
    std::optional<std::vector<Reply>> Exchange(const std::vector<Command>& commands);
    bool Open(Slot& slot);
    Slot* Acquire();
    void ReleaseSlot(Slot& slot);
    void NoteDown(const std::string& why);
    void NoteUp();
    void Watch();

    RedisAddress address_;
    std::chrono::milliseconds timeout_;
    std::vector<std::unique_ptr<Slot>> slots_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::atomic<std::uint64_t> connects_{0};
    std::atomic<bool> down_{false};
    std::mutex stateMutex_; // orders the outage's log lines
    bool stopping_ = false; // guarded by mutex_
    std::condition_variable wake_;
    std::unique_ptr<Slot> watchSlot_; // the watch thread's own connection
    std::thread watch_;
};

} // namespace velkoda::server::redis
