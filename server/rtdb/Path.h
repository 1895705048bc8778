#pragma once
// A database location: the keys from the root down. Parsing checks every key
// the way the hosted service does, so a bad path never reaches the tree.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velkoda::rtdb {

inline constexpr std::size_t kMaxKeyBytes = 768;
inline constexpr std::size_t kMaxDepth = 32;

class Path {
  public:
    Path() = default;
    explicit Path(std::vector<std::string> keys) : keys_(std::move(keys)) {}

    // "/a/b", "a/b/", "/" and "" are accepted; empty segments between slashes
    // are skipped like the client does. Returns nothing for a bad key or depth.
    static std::optional<Path> Parse(std::string_view text);
    // Key check shared with value validation: non-empty, at most 768 bytes,
    // none of . $ # [ ] / and no ASCII control character.
    static bool IsValidKey(std::string_view key);

    const std::vector<std::string>& Keys() const { return keys_; }
    std::size_t Depth() const { return keys_.size(); }
    bool IsRoot() const { return keys_.empty(); }
    Path Child(std::string key) const;
    Path Parent() const;
    // True when this path is equal to or above other.
    bool Contains(const Path& other) const;
    bool Overlaps(const Path& other) const { return Contains(other) || other.Contains(*this); }
    // The keys of other below this path; other must be contained.
    Path RelativeTo(const Path& ancestor) const;
    Path Join(const Path& tail) const;
    std::string ToString() const;

    bool operator==(const Path&) const = default;
    auto operator<=>(const Path&) const = default;

  private:
    std::vector<std::string> keys_;
};

} // namespace velkoda::rtdb
