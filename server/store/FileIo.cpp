/*
 * File helpers for journal segments and other large files: complete writes and reads, paced
 * writing and deletion, directory syncing, segment naming and copies of damaged files.
 * WriteSteadily builds on WriteAll and spreads the disk work over small steps, as RemoveSteadily
 * does for freeing space. Errors are reported in different ways: the write and sync helpers return
 * false, ReadFile and KeepDamagedCopy throw, and RemoveSteadily ignores them.
 */
#include "store/FileIo.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace velkoda::store {
namespace {

constexpr std::string_view kSegmentPrefix = "rtdb.journal.";
// The largest 64-bit number has 20 digits, so the padding in SegmentName never goes negative and
// names sort in numeric order.
constexpr std::size_t kSegmentDigits = 20;

} // namespace

bool WriteAll(int fd, std::string_view text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            // A write of zero bytes sets no errno, so one is given for the caller to report.
            errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Keeps unwritten data to about two steps. For 2.5 MiB, the second step waits for the first and
// the last 0.5 MiB waits for the second; the last step's writeback is started but not awaited. The
// offset must equal the descriptor's position, because WriteAll writes there and offset only
// selects the ranges to sync.
bool WriteSteadily(int fd, std::string_view text, std::uint64_t offset) {
    constexpr std::size_t kStep = 1u << 20;
    std::uint64_t previous = offset; // the step written before this one
    for (std::size_t done = 0; done < text.size();) {
        const std::size_t n = std::min(kStep, text.size() - done);
        if (!WriteAll(fd, text.substr(done, n))) return false;
        const auto at = static_cast<off64_t>(offset + done);
        // Start this step's writeback; wait for the step before it to be on disk.
        if (::sync_file_range(fd, at, static_cast<off64_t>(n), SYNC_FILE_RANGE_WRITE) != 0 &&
            errno != ENOSYS && errno != EINVAL)
            return false;
        // The previous step is always a full kStep, since only the last can be shorter. ENOSYS and
        // EINVAL merely lose the pacing.
        if (done > 0 &&
            ::sync_file_range(fd, static_cast<off64_t>(previous), static_cast<off64_t>(kStep),
                              SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                  SYNC_FILE_RANGE_WAIT_AFTER) != 0 &&
            errno != ENOSYS && errno != EINVAL)
            return false;
        previous = static_cast<std::uint64_t>(at);
        done += n;
    }
    return true;
}

// Cuts the file from its end before unlinking it, so its blocks are freed gradually: 2.5 MiB
// shrinks to 1.5, 0.5, then 0. If opening or truncating fails, the removal is still tried.
void RemoveSteadily(const std::filesystem::path& file) {
    constexpr off_t kStep = 1 << 20;
    const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
        struct stat st {};
        if (::fstat(fd, &st) == 0)
            for (off_t size = st.st_size; size > 0;) {
                size -= std::min(size, kStep);
                if (::ftruncate(fd, size) != 0) break;
            }
        ::close(fd);
    }
    std::error_code ec;
    std::filesystem::remove(file, ec);
}

// Syncing a file does not cover its directory entry, so a created or renamed file needs this too.
bool SyncDir(const std::filesystem::path& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Returns false only when the file does not exist; other open failures and short reads throw. An
// empty file gives true and an empty string.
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
    // Saved before close, which may overwrite errno.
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

bool ParseSegmentName(std::string_view name, std::uint64_t& seq) {
    if (!name.starts_with(kSegmentPrefix) || name.size() != kSegmentPrefix.size() + kSegmentDigits)
        return false;
    std::string_view digits = name.substr(kSegmentPrefix.size());
    // Checked first because stoull would also take leading spaces or a sign.
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    seq = std::stoull(std::string(digits));
    return true;
}

// Leaves the original in place. The UTC stamp counts whole seconds, so a second copy within the
// same second replaces the first.
std::filesystem::path KeepDamagedCopy(const std::filesystem::path& file) {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &tm);
    std::filesystem::path keep = file;
    keep += std::string(".damaged-") + stamp;
    std::error_code ec;
    std::filesystem::copy_file(file, keep, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) throw std::runtime_error("cannot keep a copy of " + file.string() + ": " + ec.message());
    return keep;
}

} // namespace velkoda::store
