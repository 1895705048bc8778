/*
 * Holds each user's live refresh generation and the set of revoked users in memory, backed by a
 * log of JSON lines. The constructor replays the log in order, so a user's later generation
 * replaces an earlier one, but a revocation is final. Issue and Revoke append to the log first and
 * change memory only when that succeeded; Status and the other queries read memory alone. One
 * mutex guards this state once construction is over. With an empty path the file steps are skipped
 * and the rest works the same.
 */
#include "auth/RefreshRegistry.h"

#include "store/FileIo.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace velkoda::auth {

using store::WriteAll;

RefreshRegistry::RefreshRegistry(std::filesystem::path file) : file_(std::move(file)) {
    if (file_.empty()) return;
    std::error_code ec;
    if (!std::filesystem::exists(file_, ec)) return;
    std::ifstream in(file_, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file_.string());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t number = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t nl = text.find('\n', pos);
        const std::size_t end = nl == std::string::npos ? text.size() : nl;
        const std::string_view line = std::string_view(text).substr(pos, end - pos);
        const std::size_t at = pos;
        pos = end + 1;
        ++number;
        ++lines_;
        if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
        // With exceptions turned off, bad JSON comes back as a discarded value, which fails the
        // is_object test below.
        const auto j = nlohmann::json::parse(line, nullptr, false);
        if (!j.is_object() || !j.contains("u") || !j["u"].is_string() ||
            (!j.contains("revoked") && !(j.contains("g") && j["g"].is_string()))) {
            const std::string where =
                file_.string() + ": line " + std::to_string(number) + " at byte " + std::to_string(at);
            if (nl == std::string::npos) {
                // The last append never ended: its token was never handed out.
                notes_.push_back(where + " is torn: dropped, its token was never handed out");
            } else {
                notes_.push_back(where +
                                 " is damaged: dropped (the file is kept as a copy when it is rewritten)");
                damaged_ = true;
            }
            continue;
        }
        const auto uid = j["u"].get<std::string>();
        // The key's presence is enough; its value is not read.
        if (j.contains("revoked")) {
            revoked_.insert(uid);
            live_.erase(uid);
        } else if (!revoked_.contains(uid)) {
            // Lines g=a and then g=b for one user leave b live.
            live_[uid] = j["g"].get<std::string>();
        }
    }
}

void RefreshRegistry::Compact() {
    if (file_.empty()) return;
    std::lock_guard lock(mutex_);
    std::error_code ec;
    // Rewrite writes only what is in memory, so without this copy the damaged lines would be lost
    // for good.
    if (damaged_) {
        notes_.push_back("the damaged " + file_.string() + " is kept as " +
                         store::KeepDamagedCopy(file_).string());
        damaged_ = false;
    }
    if (!std::filesystem::exists(file_, ec)) return;
    // This also removes a torn last line; a record appended before then would continue that line
    // and be unreadable with it.
    Rewrite();
}

// The caller holds the lock. The new content is flushed under a temporary name before the rename,
// so a failure on the way leaves the old file in place.
void RefreshRegistry::Rewrite() {
    std::string text;
    for (const auto& uid : revoked_)
        text += nlohmann::json{{"u", uid}, {"revoked", true}}.dump() + "\n";
    for (const auto& [uid, generation] : live_)
        text += nlohmann::json{{"u", uid}, {"g", generation}}.dump() + "\n";
    const auto tmp = file_.string() + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const bool ok = fd >= 0 && WriteAll(fd, text) && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    if (!ok || ::rename(tmp.c_str(), file_.c_str()) != 0) {
        ::unlink(tmp.c_str());
        throw std::runtime_error("cannot write " + file_.string());
    }
    lines_ = revoked_.size() + live_.size();
}

void RefreshRegistry::CompactIfLarge() {
    if (file_.empty() || damaged_ ||
        lines_ <= std::max<std::size_t>(1024, 2 * (revoked_.size() + live_.size())))
        return;
    // The caller's record is already on disk, so a failed rewrite must not make Issue fail.
    try {
        Rewrite();
    } catch (const std::exception&) {
        // The appended file still holds everything; the next append tries again.
    }
}

// The caller holds the lock. The file is opened by name each time, because a descriptor kept
// across a Rewrite would still point to the replaced file.
bool RefreshRegistry::Append(const std::string& line) {
    if (file_.empty()) return true;
    const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool ok = WriteAll(fd, line + "\n") && ::fdatasync(fd) == 0;
    ::close(fd);
    if (ok) ++lines_;
    return ok;
}

RefreshRegistry::Check RefreshRegistry::Status(const std::string& uid, const std::string& generation) const {
    std::lock_guard lock(mutex_);
    // Checked first because Revoke erases the live entry: the user would otherwise look Unknown.
    if (revoked_.contains(uid)) return Check::Revoked;
    auto it = live_.find(uid);
    if (it == live_.end()) return Check::Unknown;
    return it->second == generation ? Check::Current : Check::Superseded;
}

bool RefreshRegistry::Issue(const std::string& uid, const std::string& generation, const Rotation* rotation) {
    std::lock_guard lock(mutex_);
    if (revoked_.contains(uid)) return false;
    // Stored before memory changes, so on failure the previous generation stays live.
    if (!Append(nlohmann::json{{"u", uid}, {"g", generation}}.dump())) return false;
    live_[uid] = generation;
    if (rotation) {
        // Rotations past their grace are no use: dropped when there are many.
        if (rotations_.size() >= 4096)
            std::erase_if(rotations_,
                          [&](const auto& r) { return r.second.untilMs < rotation->issuedAt * 1000; });
        rotations_[uid] = *rotation;
    }
    CompactIfLarge();
    return true;
}

std::optional<SessionRegistry::Rotation> RefreshRegistry::LastRotation(const std::string& uid,
                                                                       std::int64_t nowMs) const {
    std::lock_guard lock(mutex_);
    const auto it = rotations_.find(uid);
    // The last millisecond of the grace still counts. An expired entry is only hidden here; Issue
    // removes it later.
    if (it == rotations_.end() || nowMs > it->second.untilMs) return std::nullopt;
    return it->second;
}

bool RefreshRegistry::Revoke(const std::string& uid) {
    std::lock_guard lock(mutex_);
    // A user never seen before can be revoked too, and a later Issue for that uid is then refused.
    if (!Append(nlohmann::json{{"u", uid}, {"revoked", true}}.dump())) return false;
    revoked_.insert(uid);
    live_.erase(uid);
    return true;
}

bool RefreshRegistry::IsRevoked(const std::string& uid) const {
    std::lock_guard lock(mutex_);
    return revoked_.contains(uid);
}

std::size_t RefreshRegistry::Users() const {
    std::lock_guard lock(mutex_);
    return live_.size();
}

} // namespace velkoda::auth
