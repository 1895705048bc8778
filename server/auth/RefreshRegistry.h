#pragma once
// Which refresh token of each user is the live one, and which users an
// operator revoked. A refresh token names its generation (a random id); a
// refresh hands out the next one and the previous one stops working. Kept in
// a file of JSON lines in the data folder, appended and flushed before the
// new token is handed out, and rewritten compactly once the start has
// succeeded (Compact) and whenever it holds more than twice the lines it
// needs; without a file it lives in memory only. Reading it changes nothing:
// a start that is refused leaves the file as it was.
#include "auth/SessionRegistry.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace velkoda::auth {

class RefreshRegistry final : public SessionRegistry {
  public:
    static constexpr const char* kFileName = "auth-sessions.jsonl";

    // Reads the file. A torn last line (no newline: the append never ended,
    // so its token was never handed out) is dropped; any other line that is
    // not a record is damage: noted (LoadNotes) and kept in a copy before the
    // file is next rewritten. Throws std::runtime_error when it exists but
    // cannot be read.
    explicit RefreshRegistry(std::filesystem::path file = {});

    // What reading the file found that is worth a log line.
    const std::vector<std::string>& LoadNotes() const { return notes_; }
    // Rewrites the file compactly (the start went well), first keeping a copy
    // "<file>.damaged-<UTC time>" when it had damaged lines. Throws
    // std::runtime_error when it cannot.
    void Compact();

    Check Status(const std::string& uid, const std::string& generation) const override;
    bool Issue(const std::string& uid, const std::string& generation,
               const Rotation* rotation = nullptr) override;
    // Rotations are kept in memory only: one process, seconds of grace.
    std::optional<Rotation> LastRotation(const std::string& uid, std::int64_t nowMs) const override;
    std::vector<std::string> Settle() override {
        Compact();
        return LoadNotes();
    }
    bool Revoke(const std::string& uid) override;
    bool IsRevoked(const std::string& uid) const override;

    std::size_t Users() const;

  private:
    bool Append(const std::string& line);
    void Rewrite();
    // Rewrites the file when the appended lines outgrow it; the lock is held.
    void CompactIfLarge();

    std::filesystem::path file_;
    mutable std::mutex mutex_;
    std::map<std::string, std::string> live_; // uid -> generation
    std::set<std::string> revoked_;
    std::map<std::string, Rotation> rotations_; // uid -> the last rotation
    std::size_t lines_ = 0;                     // in the file now
    std::vector<std::string> notes_;
    bool damaged_ = false; // the file has lines that are not records: copy it before rewriting
};

} // namespace velkoda::auth
