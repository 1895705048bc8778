// JournalStore's load: the snapshot, then every journal file in order, each
// record checked before it is handed on.
#include "store/FileIo.h"
#include "store/JournalFormat.h"
#include "store/JournalStore.h"

#include <algorithm>
#include <deque>
#include <future>
#include <set>
#include <thread>
#include <unistd.h>

namespace velkoda::store {

// What a load has seen so far, across the journal files.
struct JournalStore::Reading {
    std::uint64_t snapSeq = 0;
    std::uint64_t last = 0;  // the sequence number of the last record read
    bool sawChecked = false; // a checked record was read: bare ones are damage from now on
    std::set<std::filesystem::path> damaged;
    std::filesystem::path torn; // the file whose torn tail was dropped
    std::uintmax_t tornAt = 0;
};

std::vector<JournalStore::Segment> JournalStore::Segments() const {
    std::vector<Segment> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir_, ec)) {
        std::uint64_t seq = 0;
        if (ParseSegmentName(entry.path().filename().string(), seq)) out.push_back({seq, entry.path()});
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
        bool whole;          // its newline is there: the append was complete
    };
    std::vector<Line> lines;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t nl = text.find('\n', pos);
        std::size_t end = nl == std::string::npos ? text.size() : nl;
        lines.push_back({pos, end, nl != std::string::npos});
        pos = end + 1;
    }
    const bool live = file.filename() == kJournal; // the journal being appended, not a renamed one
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
            // it was never acknowledged. Only ever the very end of the newest
            // file, and only a record whose newline never made it: a whole
            // record that does not check was acknowledged, and is damage.
            bool final = last && !line.whole;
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
            if (d.seq <= r.snapSeq) {
                // Already in the snapshot: a renamed journal the crash kept. The
                // journal being appended starts after the snapshot, so a record
                // of it that the snapshot claims to cover means the snapshot is
                // ahead of its journal: skipping the record would lose it.
                if (live) {
                    Damage(r, file,
                           where() + " has sequence number " + std::to_string(d.seq) +
                               ", but the snapshot claims to cover up to " + std::to_string(r.snapSeq) +
                               " (the snapshot is ahead of its journal)");
                    continue;
                }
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
    for (const auto& file : r.damaged)
        Warn("the damaged " + file.string() + " is kept as " + KeepDamagedCopy(file).string());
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

} // namespace velkoda::store
