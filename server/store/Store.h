#pragma once
// Where the database keeps what it acknowledged. A store returns the last
// snapshot and the records written after it; Append returns only once the
// record is durable, so an acknowledged write survives a crash.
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
    // False when the record could not be made durable; the caller must then
    // not apply or acknowledge the write.
    virtual bool Append(const nlohmann::json& record) = 0;
    // Replaces snapshot + journal by a new snapshot of the whole state.
    virtual bool Compact(const nlohmann::json& snapshot) = 0;
    // True when the journal has grown enough that a compaction pays off.
    virtual bool WantsCompaction() const = 0;
    virtual std::string Describe() const = 0;
};

} // namespace velkoda::store
