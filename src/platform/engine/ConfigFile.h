#pragma once
// Reads the game's TOML settings file. The file is checked before parsing
// (size, UTF-8, no stray control bytes) and every failure becomes a message:
// a bad or missing file leaves the defaults in place, never a crash.
#include <optional>
#include <string>
#include <vector>

namespace velkoda {

class ConfigFile {
  public:
    ConfigFile();
    ~ConfigFile();
    ConfigFile(ConfigFile&&) noexcept;
    ConfigFile& operator=(ConfigFile&&) noexcept;

    // False with `error` set when the file cannot be used.
    bool Load(const std::string& path, std::string& error);

    // Dotted keys ("online.database_url"); the fallback when absent or of
    // another type, and then the problem is in Problems().
    std::string GetString(const std::string& key, const std::string& fallback) const;
    long long GetInt(const std::string& key, long long fallback) const;
    bool GetBool(const std::string& key, bool fallback) const;
    // Every key read so far that was missing or of the wrong type, each with
    // the file and the key: a settings file is never replaced by defaults unsaid.
    const std::vector<std::string>& Problems() const;

  private:
    struct Impl;
    Impl* impl_;
};

// True when `bytes` is valid UTF-8 without control characters other than
// tab, line feed and carriage return.
bool IsCleanUtf8Text(const std::string& bytes);

} // namespace velkoda
