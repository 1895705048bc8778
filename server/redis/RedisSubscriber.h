#pragma once
// One subscriber connection to Redis, on a thread of its own: the channels
// it is asked for are subscribed (sharded, SSUBSCRIBE, when Redis offers it:
// a channel then lives on its keys' shard), and what arrives is handed on in
// batches. When the connection is lost the handler hears of it at once;
// every channel is subscribed again on the new connection (one try every
// 250 ms while Redis is away, one log line for the outage) and each one's
// confirmation is handed on, so the caller can read again what it may have
// missed meanwhile.
#include "server/ServerConfig.h"

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace velkoda::server::redis {

class RedisSubscriber {
  public:
    struct Handler {
        // The channel is subscribed: from now on nothing published there is missed.
        std::function<void(const std::vector<std::string>& channels)> subscribed;
        // Messages in the order Redis sent them: (channel, payload).
        std::function<void(std::vector<std::pair<std::string, std::string>>& messages)> messages;
        // The connection is gone: messages may be missed until the next subscribed.
        std::function<void()> lost;
    };

    RedisSubscriber(RedisAddress address, bool sharded, Handler handler);
    ~RedisSubscriber();
    RedisSubscriber(const RedisSubscriber&) = delete;
    RedisSubscriber& operator=(const RedisSubscriber&) = delete;

    void Subscribe(const std::string& channel);
    void Unsubscribe(const std::string& channel);
    // Whether the connection is up (for readiness and tests).
    bool Connected() const { return connected_.load(); }

  private:
    void Loop();
    bool Connect();
    bool Send(const std::vector<std::string>& command);
    bool Flush();
    bool ReadAvailable();
    void Drop(const std::string& why);
    void Wake();

    RedisAddress address_;
    bool sharded_;
    Handler handler_;
    int wakeFd_ = -1;
    int fd_ = -1;
    void* reader_ = nullptr; // hiredis's reply parser
    std::string out_;        // commands not yet written
    std::atomic<bool> connected_{false};
    bool down_ = false; // an outage was logged

    std::mutex mutex_;
    bool stopping_ = false;
    // Wanted channels, and what the thread has yet to tell Redis.
    std::map<std::string, bool> wanted_; // channel -> subscribed on this connection
    std::vector<std::pair<std::string, bool>> changes_;
    std::thread thread_;
};

} // namespace velkoda::server::redis
