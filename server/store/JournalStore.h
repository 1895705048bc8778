#pragma once
// An append-only journal of JSON lines, flushed to disk by Sync (fdatasync),
// plus a snapshot file. Compaction writes the snapshot to a
// temporary file, syncs it, renames it over the old one, syncs the folder and
// only then empties the journal; every record carries a sequence number, so
// a crash between those steps replays nothing twice. A torn last line (the
// process died mid-write) is ignored on load: it was never acknowledged.
#include "store/Store.h"

#include <atomic>
#include <filesystem>

namespace velkoda::store {

class JournalStore final : public Store {
  public:
    explicit JournalStore(std::filesystem::path dir, std::uintmax_t compactAfterBytes = 64u << 20);
    ~JournalStore() override;
    JournalStore(const JournalStore&) = delete;
    JournalStore& operator=(const JournalStore&) = delete;

    Loaded Load() override;
    bool Write(const nlohmann::json& record) override;
    bool Sync() override;
    bool NeedsSync() const override { return true; }
    bool Compact(const nlohmann::json& snapshot) override;
    bool WantsCompaction() const override { return journalBytes_ >= compactAfter_; }
    std::string Describe() const override;

  private:
    bool OpenJournal();

    std::filesystem::path dir_;
    std::uintmax_t compactAfter_;
    std::uintmax_t journalBytes_ = 0;
    std::uint64_t seq_ = 0;
    std::atomic<int> fd_{-1};
};

} // namespace velkoda::store
