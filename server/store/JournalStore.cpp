#include "store/JournalStore.h"

#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace velkoda::store {
namespace {

constexpr const char* kJournal = "rtdb.journal";
constexpr const char* kSnapshot = "rtdb.snapshot.json";

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool SyncDir(const std::filesystem::path& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

std::uint64_t SeqOf(const nlohmann::json& j) {
    auto it = j.find("seq");
    return it != j.end() && it->is_number_unsigned() ? it->get<std::uint64_t>() : 0;
}

} // namespace

JournalStore::JournalStore(std::filesystem::path dir, std::uintmax_t compactAfterBytes)
    : dir_(std::move(dir)), compactAfter_(compactAfterBytes) {}

JournalStore::~JournalStore() {
    if (fd_ >= 0) ::close(fd_);
}

std::string JournalStore::Describe() const {
    return "journal in " + dir_.string();
}

bool JournalStore::OpenJournal() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = ::open((dir_ / kJournal).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    return fd_ >= 0;
}

Loaded JournalStore::Load() {
    Loaded out;
    std::error_code ec;
    std::filesystem::create_directories(dir_, ec);
    std::uint64_t snapSeq = 0;
    {
        std::ifstream in(dir_ / kSnapshot, std::ios::binary);
        if (in) {
            std::stringstream ss;
            ss << in.rdbuf();
            auto j = nlohmann::json::parse(ss.str(), nullptr, false);
            // A bad snapshot is never left behind by Compact (rename is atomic);
            // refusing to start beats silently starting empty.
            if (j.is_discarded())
                throw std::runtime_error("unreadable snapshot " + (dir_ / kSnapshot).string());
            snapSeq = SeqOf(j);
            out.snapshot = std::move(j);
        }
    }
    seq_ = snapSeq;
    std::ifstream in(dir_ / kJournal, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_discarded() || !j.is_object()) continue; // the torn tail of a crash
        std::uint64_t s = SeqOf(j);
        if (s <= snapSeq) continue; // already in the snapshot
        seq_ = std::max(seq_, s);
        out.records.push_back(std::move(j));
    }
    if (!OpenJournal()) throw std::runtime_error("cannot open journal in " + dir_.string());
    journalBytes_ = std::filesystem::file_size(dir_ / kJournal, ec);
    return out;
}

bool JournalStore::Sync() {
    int fd = fd_;
    return fd >= 0 && ::fdatasync(fd) == 0;
}

bool JournalStore::Write(const nlohmann::json& record) {
    if (fd_ < 0 && !OpenJournal()) return false;
    nlohmann::json r = record;
    r["seq"] = seq_ + 1;
    // A newline first: if a crash tore the previous line, this one still parses.
    std::string text = "\n" + r.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    if (!WriteAll(fd_, text)) return false;
    ++seq_;
    journalBytes_ += text.size();
    return true;
}

bool JournalStore::Compact(const nlohmann::json& snapshot) {
    nlohmann::json s = snapshot;
    s["seq"] = seq_;
    auto tmp = dir_ / (std::string(kSnapshot) + ".tmp");
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok =
        WriteAll(fd, s.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) return false;
    std::error_code ec;
    std::filesystem::rename(tmp, dir_ / kSnapshot, ec);
    if (ec || !SyncDir(dir_)) return false;
    if (fd_ >= 0 && ::ftruncate(fd_, 0) == 0 && ::fsync(fd_) == 0) journalBytes_ = 0;
    return true;
}

} // namespace velkoda::store
