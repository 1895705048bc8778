#pragma once
// The stored settings: the persistent key-value store of the game (int,
// float and text values under text keys), kept as one file in the app data
// folder. Writes are atomic: a temp file is written, flushed and renamed over
// the store, so a crash never leaves a half-written store. A store file that
// cannot be read loads as empty with a logged warning; the unreadable file is
// kept beside it (".corrupt") rather than overwritten.
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace velkoda {

class Settings {
  public:
    Settings() = default;                // in memory only
    explicit Settings(std::string path); // loads the file if there is one

    int GetInt(const std::string& key, int fallback = 0) const;
    float GetFloat(const std::string& key, float fallback = 0.0f) const;
    std::string GetString(const std::string& key, const std::string& fallback = "") const;
    bool HasKey(const std::string& key) const { return values_.contains(key); }
    // The kind a key holds, if any ("int", "float", "text").
    std::optional<std::string> KindOf(const std::string& key) const;

    void SetInt(const std::string& key, int v);
    void SetFloat(const std::string& key, float v);
    void SetString(const std::string& key, std::string v);
    void DeleteKey(const std::string& key);
    void DeleteAll();

    // Writes the store to disk now if it changed. Returns false on an I/O
    // failure (the store stays dirty and is written again at the next save).
    bool Save();
    bool Dirty() const { return dirty_; }
    const std::string& Path() const { return path_; }

  private:
    void Load();
    using Value = std::variant<int, float, std::string>;
    std::map<std::string, Value> values_;
    std::string path_;
    bool dirty_ = false;
};

// Writes `content` to `path` atomically (temp file, flush, fsync, rename).
bool WriteFileAtomically(const std::string& path, const std::string& content);

} // namespace velkoda
