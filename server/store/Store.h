#pragma once
// Where the database keeps what it acknowledged. A store hands back the last
// snapshot and the records written after it. Write hands a record to the
// store; Sync returns once every record written so far is durable. The
// database acknowledges a write only after a Sync that covers it, so an
// acknowledged write survives a crash, and one Sync covers every write that
// came in meanwhile (group commit).
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velkoda::store {

// The stored files are damaged: the message names the file, where in it and
// which record. Nothing was changed on disk.
class DamagedStore : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Takes a loaded value; returns "" or why it cannot be used (the value then
// counts as damaged). The value may be moved from.
using LoadSink = std::function<std::string(nlohmann::json& value)>;

class Store {
  public:
    virtual ~Store() = default;
    // Hands over the snapshot (if any), then each record written after it,
    // in order, one at a time. Throws DamagedStore, or std::runtime_error
    // when the files cannot be read.
    virtual void Load(const LoadSink& onSnapshot, const LoadSink& onRecord) = 0;
    // False when the record could not be written; the caller must then not
    // apply or acknowledge the write. Called under the database's lock.
    virtual bool Write(const nlohmann::json& record) = 0;
    // Flushes what Write wrote to disk. May run on another thread while
    // Write and the compaction steps are called; false on an I/O error.
    virtual bool Sync() = 0;
    // False when Write alone is all there is (nothing on disk).
    virtual bool NeedsSync() const = 0;
    // False when nothing is kept at all: the caller need not make records.
    virtual bool KeepsRecords() const { return true; }

    // Compaction in two steps, so that the snapshot is written outside the
    // database's lock. BeginCompaction (under the lock) closes the records
    // written so far off from the ones to come and returns the sequence
    // number the snapshot will cover; nothing when no compaction can start.
    virtual std::optional<std::uint64_t> BeginCompaction() = 0;
    // On any one thread at a time: stores stateText (a JSON value) as the
    // snapshot up to seq and only then drops the records it covers. False
    // (logged, nothing dropped) when the snapshot could not be written.
    virtual bool FinishCompaction(std::uint64_t seq, std::string_view stateText) = 0;
    // True when the journal has grown enough that a compaction pays off.
    virtual bool WantsCompaction() const = 0;
    virtual std::string Describe() const = 0;
};

} // namespace velkoda::store
