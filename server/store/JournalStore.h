#pragma once
// An append-only journal of checked records, flushed to disk by Sync
// (fdatasync), plus a snapshot file.
//
// Compaction renames the journal to a segment (rtdb.journal.<last seq>) and
// opens a fresh one, so writes go on while the snapshot is written (temporary
// file, fsync, rename, fsync of the folder); only then are the segments it
// covers deleted. Records carry sequence numbers, so a crash between those
// steps replays nothing twice.
//
// Loading checks every record and the snapshot. A torn last record (the
// process died mid-write, so it was never acknowledged) is dropped with a log
// line; any other damage stops the load with the file, byte offset and
// record, and nothing on disk is changed, unless recoverDamaged is set: then
// the damaged files are copied aside (<name>.damaged-<time>) and every
// readable record is used.
#include "store/Store.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <vector>

namespace velkoda::store {

struct JournalOptions {
    std::uintmax_t compactAfterBytes = 64u << 20;
    bool recoverDamaged = false;
    // Where the log lines go; stderr when empty.
    std::function<void(std::string_view)> warn;
    std::function<void(std::string_view)> info;
};

class JournalStore final : public Store {
  public:
    explicit JournalStore(std::filesystem::path dir, JournalOptions options = {});
    ~JournalStore() override;
    JournalStore(const JournalStore&) = delete;
    JournalStore& operator=(const JournalStore&) = delete;

    void Load(const LoadSink& onSnapshot, const LoadSink& onRecord) override;
    bool Write(const nlohmann::json& record) override;
    bool Sync() override;
    bool NeedsSync() const override { return true; }
    std::optional<std::uint64_t> BeginCompaction() override;
    bool FinishCompaction(std::uint64_t seq, std::string_view stateText) override;
    bool WantsCompaction() const override;
    std::string Describe() const override;

    static constexpr const char* kJournal = "rtdb.journal";
    static constexpr const char* kSnapshot = "rtdb.snapshot.json";

  private:
    struct Segment {
        std::uint64_t seq;
        std::filesystem::path file;
    };
    struct Reading;
    std::vector<Segment> Segments() const;
    void ReadJournal(const std::filesystem::path& file, bool last, Reading& r, const LoadSink& onRecord);
    void Damage(Reading& r, const std::filesystem::path& file, const std::string& message);
    bool OpenJournal();
    void Warn(std::string_view message) const;
    void Info(std::string_view message) const;

    std::filesystem::path dir_;
    JournalOptions options_;
    std::uintmax_t journalBytes_ = 0; // the open journal; under the database's lock
    std::atomic<std::uintmax_t> segmentBytes_{0};
    std::atomic<std::uintmax_t> retryGap_{0}; // after a failed compaction
    std::uint64_t seq_ = 0;
    bool writeFailing_ = false;
    std::atomic<int> fd_{-1};

    std::mutex syncMutex_; // one Sync at a time
    std::mutex fdMutex_;   // hands rotated journals to Sync
    std::vector<int> retired_;
    bool dirDirty_ = false;
};

} // namespace velkoda::store
