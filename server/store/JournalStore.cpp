/*
 * Appends numbered records to the journal, flushes them on request, and trades a grown journal for
 * a snapshot. Write, Sync and compaction meet at fd_: BeginCompaction swaps in a fresh file and
 * parks the old descriptor in retired_, where Sync picks it up to flush and close.
 * FinishCompaction takes the number BeginCompaction returned and deletes segments only once the
 * snapshot is in place. The byte counters decide when WantsCompaction asks for the next round.
 */
#include "store/JournalStore.h"

#include "store/FileIo.h"
#include "store/JournalFormat.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace velkoda::store {

JournalStore::JournalStore(std::filesystem::path dir, JournalOptions options)
    : dir_(std::move(dir)), options_(std::move(options)) {}

// Closes without flushing, so a caller that needs the last records on disk has to run Sync first.
JournalStore::~JournalStore() {
    if (fd_ >= 0) ::close(fd_);
    for (int fd : retired_)
        ::close(fd);
}

std::string JournalStore::Describe() const {
    return "journal in " + dir_.string();
}

void JournalStore::Warn(std::string_view message) const {
    if (options_.warn)
        options_.warn(message);
    else
        std::cerr << "store: " << message << "\n";
}

void JournalStore::Info(std::string_view message) const {
    // Without a sink these lines are dropped, whereas warnings fall back to stderr.
    if (options_.info) options_.info(message);
}

bool JournalStore::OpenJournal() {
    if (fd_ >= 0) ::close(fd_);
    // O_APPEND puts each write at the current end, so appending stays correct after Write has cut
    // the file back.
    fd_ = ::open((dir_ / kJournal).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    return fd_ >= 0;
}

// seq_ and journalBytes_ move only after a whole line is written. With seq_ 41 and 900 good bytes,
// a failed write is cut back to 900 and the next attempt is number 42 again, leaving no gap for
// the load to complain about.
bool JournalStore::Write(const nlohmann::json& record) {
    if (fd_ < 0 && !OpenJournal()) return false;
    std::string line = EncodeRecord(seq_ + 1, record);
    if (!WriteAll(fd_, line)) {
        // Saved first, because ftruncate may overwrite errno.
        int err = errno;
        // Never leave half a record for the next ones to follow.
        if (::ftruncate(fd_, static_cast<off_t>(journalBytes_)) != 0) {
            Warn("cannot cut a failed write off the journal: " + std::string(std::strerror(errno)));
        }
        // Only the first failure of a run is logged, not each refused write.
        if (!writeFailing_)
            Warn("journal write failed (" + std::string(std::strerror(err)) +
                 "): writes are refused until the disk takes them again");
        writeFailing_ = true;
        return false;
    }
    if (writeFailing_) Warn("journal writes work again");
    writeFailing_ = false;
    ++seq_;
    journalBytes_ += line.size();
    return true;
}

bool JournalStore::Sync() {
    std::lock_guard serial(syncMutex_);
    std::vector<int> rotated;
    bool dir = false;
    {
        std::lock_guard lock(fdMutex_);
        // Taken out under the lock but flushed after it is released, so BeginCompaction never
        // waits here for the disk.
        rotated.swap(retired_);
        dir = dirDirty_;
        dirDirty_ = false;
    }
    bool ok = true;
    for (int fd : rotated) {
        // The flush stands before "&& ok" so that it still runs when an earlier one failed.
        ok = ::fdatasync(fd) == 0 && ok;
        ::close(fd);
    }
    if (dir) ok = SyncDir(dir_) && ok;
    int fd = fd_;
    return fd >= 0 && ::fdatasync(fd) == 0 && ok;
}

bool JournalStore::WantsCompaction() const {
    // After a failed snapshot the segments still count, so the first test stays true; retryGap_
    // holds off the next attempt until the open journal has grown too, by 4 MiB at the default 64
    // MiB.
    return journalBytes_ + segmentBytes_ >= options_.compactAfterBytes && journalBytes_ >= retryGap_;
}

std::optional<std::uint64_t> JournalStore::BeginCompaction() {
    if (fd_ < 0 || journalBytes_ == 0) return seq_; // nothing to close off
    auto segment = dir_ / SegmentName(seq_);
    std::error_code ec;
    // A rename would silently replace a segment of that name, along with its records.
    if (std::filesystem::exists(segment, ec)) return std::nullopt;
    std::filesystem::rename(dir_ / kJournal, segment, ec);
    if (ec) {
        Warn("cannot start a compaction: " + ec.message());
        return std::nullopt;
    }
    int fresh = ::open((dir_ / kJournal).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fresh < 0) {
        Warn("cannot start a compaction: " + std::string(std::strerror(errno)));
        // fd_ still refers to this same file, so appends simply go on under the old name.
        std::filesystem::rename(segment, dir_ / kJournal, ec);
        return std::nullopt;
    }
    {
        std::lock_guard lock(fdMutex_);
        retired_.push_back(fd_);
        dirDirty_ = true;
    }
    fd_ = fresh;
    segmentBytes_ += journalBytes_;
    journalBytes_ = 0;
    Info("compacting up to record " + std::to_string(seq_));
    return seq_;
}

bool JournalStore::FinishCompaction(std::uint64_t seq, std::string_view stateText) {
    auto started = std::chrono::steady_clock::now();
    SnapshotFrame frame = EncodeSnapshot(seq, stateText);
    std::size_t bytes = frame.head.size() + stateText.size() + frame.tail.size();
    auto tmp = dir_ / (std::string(kSnapshot) + ".tmp");
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // Written steadily: the fsync at its end then finds little left, and the
    // journal's flushes on the same disk are not held up behind 64 MiB.
    bool ok = fd >= 0 && WriteAll(fd, frame.head) && WriteSteadily(fd, stateText, frame.head.size()) &&
              WriteAll(fd, frame.tail) && ::fsync(fd) == 0;
    int err = errno;
    if (fd >= 0) ::close(fd);
    std::error_code ec;
    if (ok) {
        std::filesystem::rename(tmp, dir_ / kSnapshot, ec);
        ok = !ec && SyncDir(dir_);
        if (ec) err = ec.value();
    }
    if (!ok) {
        std::filesystem::remove(tmp, ec);
        retryGap_ = std::max<std::uintmax_t>(options_.compactAfterBytes / 16, 1);
        Warn("snapshot not written (" + std::string(std::strerror(err)) + "): the journal is kept as it is");
        return false;
    }
    retryGap_ = 0;
    std::uintmax_t freed = 0;
    for (const auto& s : Segments()) {
        // Later segments hold records this snapshot lacks.
        if (s.seq > seq) continue;
        freed += std::filesystem::file_size(s.file, ec);
        RemoveSteadily(s.file);
    }
    SyncDir(dir_);
    // The counter is unsigned; the minimum keeps it from wrapping below zero.
    segmentBytes_ -= std::min<std::uintmax_t>(freed, segmentBytes_);
    auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    Info("compacted: snapshot of " + std::to_string(bytes) + " bytes up to record " + std::to_string(seq) +
         " in " + std::to_string(ms.count()) + " ms");
    return true;
}

} // namespace velkoda::store
