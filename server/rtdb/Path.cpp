/*
 * Parses, compares and combines locations held as lists of keys, the empty list being the root.
 * Parse checks keys and depth; Child and Join check neither, so their callers must.
 */
#include "rtdb/Path.h"

namespace velkoda::rtdb {

bool Path::IsValidKey(std::string_view key) {
    if (key.empty() || key.size() > kMaxKeyBytes) return false;
    // Unsigned, so UTF-8 bytes above 0x7F don't turn negative and pass for control characters.
    for (unsigned char c : key) {
        if (c < 0x20 || c == 0x7F) return false;
        switch (c) {
        case '.':
        case '$':
        case '#':
        case '[':
        case ']':
        case '/':
            return false;
        default:
            break;
        }
    }
    return true;
}

std::optional<Path> Path::Parse(std::string_view text) {
    std::vector<std::string> keys;
    std::size_t pos = 0;
    // Empty text still gets one pass, finds no key and yields the root.
    while (pos <= text.size()) {
        std::size_t slash = text.find('/', pos);
        if (slash == std::string_view::npos) slash = text.size();
        std::string_view key = text.substr(pos, slash - pos);
        if (!key.empty()) {
            if (!IsValidKey(key) || keys.size() == kMaxDepth) return std::nullopt;
            keys.emplace_back(key);
        }
        pos = slash + 1;
    }
    return Path(std::move(keys));
}

Path Path::Child(std::string key) const {
    Path p = *this;
    p.keys_.push_back(std::move(key));
    return p;
}

Path Path::Parent() const {
    Path p = *this;
    if (!p.keys_.empty()) p.keys_.pop_back();
    return p;
}

// Whole keys are compared, so /a/b doesn't contain /a/bc.
bool Path::Contains(const Path& other) const {
    if (keys_.size() > other.keys_.size()) return false;
    for (std::size_t i = 0; i < keys_.size(); ++i)
        if (keys_[i] != other.keys_[i]) return false;
    return true;
}

// Only the ancestor's depth is used; a deeper one would start the range past the end.
Path Path::RelativeTo(const Path& ancestor) const {
    return Path(std::vector<std::string>(keys_.begin() + static_cast<long>(ancestor.Depth()), keys_.end()));
}

Path Path::Join(const Path& tail) const {
    Path p = *this;
    p.keys_.insert(p.keys_.end(), tail.keys_.begin(), tail.keys_.end());
    return p;
}

// Keys from Parse hold no slash, so parsing this text gives the same path again.
std::string Path::ToString() const {
    if (keys_.empty()) return "/";
    std::string out;
    for (const auto& k : keys_) {
        out += '/';
        out += k;
    }
    return out;
}

} // namespace velkoda::rtdb
