#include "store/JournalStore.h"

#include "store/JournalFormat.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <deque>
#include <fcntl.h>
#include <future>
#include <iostream>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace velkoda::store {
namespace {

constexpr std::string_view kSegmentPrefix = "rtdb.journal.";
constexpr std::size_t kSegmentDigits = 20;

bool WriteAll(int fd, std::string_view text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool SyncDir(const std::filesystem::path& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// The whole file; false when it does not exist. Throws when it cannot be read.
bool ReadFile(const std::filesystem::path& file, std::string& out) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return false;
        throw std::runtime_error("cannot read " + file.string() + ": " + std::strerror(errno));
    }
    struct stat st {};
    ::fstat(fd, &st);
    out.assign(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t done = 0;
    while (done < out.size()) {
        ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    int err = errno;
    ::close(fd);
    if (done != out.size())
        throw std::runtime_error("cannot read " + file.string() + ": " + std::strerror(err));
    return true;
}

std::string SegmentName(std::uint64_t seq) {
    std::string digits = std::to_string(seq);
    return std::string(kSegmentPrefix) + std::string(kSegmentDigits - digits.size(), '0') + digits;
}

std::string TimeStamp() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

std::string Bytes(std::uintmax_t n) {
    return std::to_string(n);
}

} // namespace

// What a load has seen so far, across the journal files.
struct JournalStore::Reading {
    std::uint64_t snapSeq = 0;
    std::uint64_t last = 0;  // the sequence number of the last record read
    bool sawChecked = false; // a checked record was read: bare ones are damage from now on
    std::set<std::filesystem::path> damaged;
    std::filesystem::path torn; // the file whose torn tail was dropped
    std::uintmax_t tornAt = 0;
};

JournalStore::JournalStore(std::filesystem::path dir, JournalOptions options)
    : dir_(std::move(dir)), options_(std::move(options)) {}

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
    if (options_.info) options_.info(message);
}

bool JournalStore::OpenJournal() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = ::open((dir_ / kJournal).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    return fd_ >= 0;
}

std::vector<JournalStore::Segment> JournalStore::Segments() const {
    std::vector<Segment> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir_, ec)) {
        std::string name = entry.path().filename().string();
        if (!name.starts_with(kSegmentPrefix) || name.size() != kSegmentPrefix.size() + kSegmentDigits)
            continue;
        std::string_view digits = std::string_view(name).substr(kSegmentPrefix.size());
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        out.push_back({std::stoull(std::string(digits)), entry.path()});
    }
    std::sort(out.begin(), out.end(), [](const Segment& a, const Segment& b) { return a.seq < b.seq; });
    return out;
}

void JournalStore::Damage(Reading& r, const std::filesystem::path& file, const std::string& message) {
    if (!options_.recoverDamaged) throw DamagedStore(message);
    Warn(message + "; skipped (starting anyway as asked)");
    r.damaged.insert(file);
}

void JournalStore::ReadJournal(const std::filesystem::path& file, bool last, Reading& r,
                               const LoadSink& onRecord) {
    std::string text;
    if (!ReadFile(file, text)) return;
    struct Line {
        std::size_t at, end; // without the newline
    };
    std::vector<Line> lines;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t nl = text.find('\n', pos);
        std::size_t end = nl == std::string::npos ? text.size() : nl;
        lines.push_back({pos, end});
        pos = end + 1;
    }
    // Checking and parsing is most of a load: batches of lines are decoded
    // on a few threads ahead of the one that applies them, in order. Only
    // the batches in flight are held parsed.
    constexpr std::size_t kBatch = 2048;
    auto decode = [&text, &lines](std::size_t first) {
        std::vector<DecodedLine> out;
        for (std::size_t i = first; i < std::min(first + kBatch, lines.size()); ++i)
            out.push_back(DecodeLine(std::string_view(text).substr(lines[i].at, lines[i].end - lines[i].at)));
        return out;
    };
    const std::size_t window = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
    std::deque<std::future<std::vector<DecodedLine>>> ahead;
    std::size_t next = 0;
    auto launch = [&] {
        while (ahead.size() < window && next < lines.size()) {
            ahead.push_back(std::async(std::launch::async, decode, next));
            next += kBatch;
        }
    };
    std::size_t number = 0;
    for (std::size_t base = 0; base < lines.size(); base += kBatch) {
        launch();
        std::vector<DecodedLine> batch = ahead.front().get();
        ahead.pop_front();
        for (std::size_t k = 0; k < batch.size(); ++k) {
            DecodedLine& d = batch[k];
            const Line& line = lines[base + k];
            if (d.kind == DecodedLine::Kind::Blank) continue;
            ++number;
            auto where = [&] {
                return file.string() + ": record " + std::to_string(number) + " at byte " +
                       std::to_string(line.at);
            };
            std::string why;
            if (d.kind == DecodedLine::Kind::Damaged) {
                why = d.why;
            } else if (d.kind == DecodedLine::Kind::Legacy && r.sawChecked) {
                why = "no check value";
            } else if (d.kind == DecodedLine::Kind::Legacy && d.seq == 0) {
                why = "no sequence number";
            }
            // A torn tail: the process died in the middle of this append, so
            // it was never acknowledged. Only ever the very end of the newest file.
            bool final = last && text.find_first_not_of("\r\n \t", line.end) == std::string::npos;
            if (!why.empty() && final) {
                Warn(where() + " is torn (" + why + "): dropped, it was never acknowledged");
                r.torn = file;
                r.tornAt = line.at;
                return;
            }
            if (!why.empty()) {
                Damage(r, file, where() + " is damaged (" + why + ")");
                continue;
            }
            if (d.kind == DecodedLine::Kind::Record) r.sawChecked = true;
            if (d.seq <= r.snapSeq) { // already in the snapshot
                r.last = std::max(r.last, d.seq);
                continue;
            }
            std::uint64_t expected = std::max(r.last, r.snapSeq) + 1;
            if (d.seq < expected) {
                Damage(r, file,
                       where() + " is out of order (sequence number " + std::to_string(d.seq) + " after " +
                           std::to_string(expected - 1) + ")");
                continue;
            }
            if (d.seq > expected && d.kind == DecodedLine::Kind::Record)
                Damage(r, file,
                       where() + ": records " + std::to_string(expected) + " to " +
                           std::to_string(d.seq - 1) + " are missing");
            r.last = d.seq;
            why = onRecord(d.record);
            if (!why.empty()) Damage(r, file, where() + " is damaged (" + why + ")");
        }
    }
}

void JournalStore::Load(const LoadSink& onSnapshot, const LoadSink& onRecord) {
    std::error_code ec;
    std::filesystem::create_directories(dir_, ec);
    Reading r;
    auto snapFile = dir_ / kSnapshot;
    {
        std::string text;
        if (ReadFile(snapFile, text)) {
            auto s = DecodeSnapshot(text);
            std::string why = s.ok ? onSnapshot(s.state) : s.why;
            if (why.empty()) {
                r.snapSeq = s.seq;
            } else {
                std::string msg = snapFile.string() + " is damaged (" + why + ")";
                if (!options_.recoverDamaged) throw DamagedStore(msg);
                Warn(msg + "; starting without it as asked");
                r.damaged.insert(snapFile);
            }
        }
    }
    auto segments = Segments();
    bool haveJournal = std::filesystem::exists(dir_ / kJournal, ec);
    for (std::size_t i = 0; i < segments.size(); ++i)
        ReadJournal(segments[i].file, !haveJournal && i + 1 == segments.size(), r, onRecord);
    ReadJournal(dir_ / kJournal, true, r, onRecord);

    // Everything is read: from here on files may change.
    for (const auto& file : r.damaged) {
        auto keep = file;
        keep += ".damaged-" + TimeStamp();
        std::filesystem::copy_file(file, keep, std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) throw std::runtime_error("cannot keep a copy of " + file.string() + ": " + ec.message());
        Warn("the damaged " + file.string() + " is kept as " + keep.string());
    }
    if (!r.torn.empty()) {
        if (::truncate(r.torn.c_str(), static_cast<off_t>(r.tornAt)) != 0)
            throw std::runtime_error("cannot drop the torn end of " + r.torn.string());
    }
    segmentBytes_ = 0;
    for (const auto& s : segments) {
        // Covered by the snapshot on disk: a crash came before they were deleted.
        if (r.damaged.empty() && s.seq <= r.snapSeq && r.torn != s.file) {
            std::filesystem::remove(s.file, ec);
            continue;
        }
        segmentBytes_ += std::filesystem::file_size(s.file, ec);
    }
    seq_ = std::max(r.last, r.snapSeq);
    if (!OpenJournal()) throw std::runtime_error("cannot open the journal in " + dir_.string());
    journalBytes_ = std::filesystem::file_size(dir_ / kJournal, ec);
}

bool JournalStore::Write(const nlohmann::json& record) {
    if (fd_ < 0 && !OpenJournal()) return false;
    std::string line = EncodeRecord(seq_ + 1, record);
    if (!WriteAll(fd_, line)) {
        int err = errno;
        // Never leave half a record for the next ones to follow.
        if (::ftruncate(fd_, static_cast<off_t>(journalBytes_)) != 0) {
            Warn("cannot cut a failed write off the journal: " + std::string(std::strerror(errno)));
        }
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
        rotated.swap(retired_);
        dir = dirDirty_;
        dirDirty_ = false;
    }
    bool ok = true;
    for (int fd : rotated) {
        ok = ::fdatasync(fd) == 0 && ok;
        ::close(fd);
    }
    if (dir) ok = SyncDir(dir_) && ok;
    int fd = fd_;
    return fd >= 0 && ::fdatasync(fd) == 0 && ok;
}

bool JournalStore::WantsCompaction() const {
    return journalBytes_ + segmentBytes_ >= options_.compactAfterBytes && journalBytes_ >= retryGap_;
}

std::optional<std::uint64_t> JournalStore::BeginCompaction() {
    if (fd_ < 0 || journalBytes_ == 0) return seq_; // nothing to close off
    auto segment = dir_ / SegmentName(seq_);
    std::error_code ec;
    if (std::filesystem::exists(segment, ec)) return std::nullopt;
    std::filesystem::rename(dir_ / kJournal, segment, ec);
    if (ec) {
        Warn("cannot start a compaction: " + ec.message());
        return std::nullopt;
    }
    int fresh = ::open((dir_ / kJournal).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fresh < 0) {
        Warn("cannot start a compaction: " + std::string(std::strerror(errno)));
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
    std::string text = EncodeSnapshot(seq, stateText);
    auto tmp = dir_ / (std::string(kSnapshot) + ".tmp");
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool ok = fd >= 0 && WriteAll(fd, text) && ::fsync(fd) == 0;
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
        if (s.seq > seq) continue;
        freed += std::filesystem::file_size(s.file, ec);
        std::filesystem::remove(s.file, ec);
    }
    SyncDir(dir_);
    segmentBytes_ -= std::min<std::uintmax_t>(freed, segmentBytes_);
    auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    Info("compacted: snapshot of " + Bytes(text.size()) + " bytes up to record " + std::to_string(seq) +
         " in " + std::to_string(ms.count()) + " ms");
    return true;
}

} // namespace velkoda::store
