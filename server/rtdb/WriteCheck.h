#pragma once
// The checks of a set or merge that every store makes the same way: paths,
// the transaction's hash, value rules and server values, with the store's
// own access and quota checks hooked in where the order matters (access
// before the value, the room quota after it).
#include "rtdb/TreeStore.h"

#include <functional>
#include <string>
#include <vector>

namespace velkoda::rtdb {

struct WriteChecks {
    // Before a location's value is looked at; empty: allowed here (a shared
    // store checks in Redis).
    std::function<WriteStatus(const Path&)> access;
    // With the location's stored-form value; empty: no quota here.
    std::function<WriteStatus(const Path&, const nlohmann::json&)> quota;
    // The value stored at a location now; asked only for server values and
    // transactions.
    std::function<nlohmann::json(const Path&)> current;
};

// Fills changes with the stored form of a set (merge=false) or merge at path.
// A set that names the hash of the value it expects to replace is stale when
// the stored one differs.
WriteStatus CheckWrite(const Path& path, bool merge, const nlohmann::json& value,
                       const std::string* expectedHash, std::int64_t nowMs, const WriteChecks& checks,
                       std::vector<Change>& changes);

// The status text the client gets for a refused write.
std::string_view StatusName(WriteStatus s);

// The journal's and the shared store's form of one applied write:
// {"o":"s"|"m","p":path,"u":uid,"d":value}.
nlohmann::json WriteRecord(const Identity& who, const Path& path, bool merge,
                           const std::vector<Change>& changes);

} // namespace velkoda::rtdb
