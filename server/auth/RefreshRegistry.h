#pragma once
// Which refresh token of each user is the live one, and which users an
// operator revoked. A refresh token names its generation (a random id); a
// refresh hands out the next one and the previous one stops working. Kept in
// a file of JSON lines in the data folder, appended and flushed before the
// new token is handed out, and rewritten compactly at start and whenever it
// holds more than twice the lines it needs; without a file it lives in
// memory only.
#include "auth/SessionRegistry.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace velkoda::auth {

class RefreshRegistry final : public SessionRegistry {
  public:
    static constexpr const char* kFileName = "auth-sessions.jsonl";

    // Reads the file (a torn last line is dropped). Throws std::runtime_error
    // when it exists but cannot be read, or cannot be rewritten.
    explicit RefreshRegistry(std::filesystem::path file = {});

    Check Status(const std::string& uid, const std::string& generation) const override;
    bool Issue(const std::string& uid, const std::string& generation) override;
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
    std::size_t lines_ = 0; // in the file now
};

} // namespace velkoda::auth
