#pragma once
// The database role's side of the seats: every change of a room's members
// goes to Redis on a thread of its own (the database never waits for Redis).
// A room that begins or ends also loses its turn state there. Every key is
// written again after each reconnect and every third of the idle time, so
// keys outlive their rooms by at most room_idle_seconds and a Redis that lost
// its data (restarted without persistence) is filled again within moments.
#include "server/redis/RedisClient.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velkoda::server::redis {

class RedisSeatPublisher {
  public:
    using Seats = std::map<std::string, std::vector<std::string>>;

    // everyRoom gives all rooms' seats for a full write (called on the
    // publisher's thread, never while a change is being handed over).
    RedisSeatPublisher(std::shared_ptr<RedisClient> client, std::chrono::seconds roomIdle,
                       std::function<Seats()> everyRoom);
    ~RedisSeatPublisher();
    RedisSeatPublisher(const RedisSeatPublisher&) = delete;
    RedisSeatPublisher& operator=(const RedisSeatPublisher&) = delete;

    // A room's members changed (empty: it is over). Never blocks on Redis.
    void Changed(const std::string& room, const std::vector<std::string>& uids);

    // Waits until every change handed over so far is in Redis (tests, shutdown); false on timeout.
    bool Flush(std::chrono::milliseconds timeout);

  private:
    void Loop();
    bool WriteAll();
    bool Write(const Seats& rooms, bool roomsChanged);

    std::shared_ptr<RedisClient> client_;
    std::chrono::seconds idle_;
    std::function<Seats()> everyRoom_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    Seats pending_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace velkoda::server::redis
