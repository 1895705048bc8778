#pragma once
// Private to Database: what it keeps per connection.
#include "rtdb/Database.h"

#include <set>
#include <utility>

namespace velkoda::rtdb {

struct Database::PendingWrite {
    bool merge = false;
    Path path;
    nlohmann::json value;  // server values still unresolved: they resolve when run
    Identity who;          // as it was when the write was registered
    std::size_t bytes = 0; // its size as sent, for the user's quota
};

struct Database::Client {
    ClientId id = 0;
    std::shared_ptr<ClientSink> sink;
    Identity who;
    std::int64_t authExpiresMs = 0; // 0: no expiry (admin, test tokens)
    std::set<std::pair<Path, std::string>> listens;
    std::vector<PendingWrite> onDisconnect;
};

} // namespace velkoda::rtdb
