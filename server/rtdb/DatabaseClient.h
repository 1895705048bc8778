#pragma once
// Private to Database: what it keeps per connection.
#include "rtdb/Database.h"

#include <atomic>
#include <set>
#include <utility>

namespace velkoda::rtdb {

struct Database::Client {
    ClientId id = 0;
    std::shared_ptr<ClientSink> sink;
    Identity who;
    std::int64_t authExpiresMs = 0; // 0: no expiry (admin, test tokens)
    std::set<std::pair<Path, std::string>> listens;
    std::vector<OnDisconnectWrite> onDisconnect;
    std::uint64_t onDisconnectMade = 0; // names them
    // Requests that came while one was in progress (the store answers it
    // later); handled in order once it is done.
    std::deque<nlohmann::json> queued;
    bool busy = false;     // a request is in progress
    bool draining = false; // Process is handling the queue
    bool ended = false;    // the connection is over: replies go nowhere
    // False once the connection is over for the database: an acknowledgement
    // that comes later (from a store's thread) is not sent to a transport
    // that may be gone with the server.
    std::shared_ptr<std::atomic<bool>> live = std::make_shared<std::atomic<bool>>(true);
};

} // namespace velkoda::rtdb
