#pragma once
// Where the database keeps what it acknowledged. A store returns the last
// snapshot and the records written after it. Write hands a record to the
// store; Sync returns once every record written so far is durable. The
// database acknowledges a write only after a Sync that covers it, so an
// acknowledged write survives a crash, and one Sync covers every write that
// came in meanwhile (group commit).
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace velkoda::store {

struct Loaded {
    nlohmann::json snapshot;             // null when there is none
    std::vector<nlohmann::json> records; // in write order, after the snapshot
};

class Store {
  public:
    virtual ~Store() = default;
    virtual Loaded Load() = 0;
    // False when the record could not be written; the caller must then not
    // apply or acknowledge the write. Called under the database's lock.
    virtual bool Write(const nlohmann::json& record) = 0;
    // Flushes what Write wrote to disk. May run on another thread while
    // Write and Compact are called; false on an I/O error.
    virtual bool Sync() = 0;
    // False when Write alone is all there is (nothing on disk).
    virtual bool NeedsSync() const = 0;
    // Replaces snapshot + journal by a new snapshot of the whole state.
    virtual bool Compact(const nlohmann::json& snapshot) = 0;
    // True when the journal has grown enough that a compaction pays off.
    virtual bool WantsCompaction() const = 0;
    virtual std::string Describe() const = 0;
};

} // namespace velkoda::store
