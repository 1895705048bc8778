/*
 * Turns path text into key lists and applies those lists to JSON trees. ParsePath and Normalize
 * both check keys with IsValidKey and give back nothing on a bad one, while ValueAt and SetAt take
 * their keys as given. The functions share no state; the tree belongs to the caller, and SetAt
 * alone changes it, in place.
 */
#include "platform/net/detail/DbTree.h"

namespace velkoda::net::dbtree {

using nlohmann::json;

bool IsValidKey(std::string_view key) {
    if (key.empty() || key.size() > 768) return false;
    for (char ch : key) {
        // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed and
        // fail the control character test.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F || ch == '.' || ch == '#' || ch == '$' || ch == '[' || ch == ']' ||
            ch == '/')
            return false;
    }
    return true;
}

std::optional<Keys> ParsePath(std::string_view path) {
    Keys keys;
    std::size_t start = 0;
    // The <= lets start equal the size after a trailing slash; substr then gives an empty key,
    // which is skipped. So "/a//b/" gives {"a","b"}.
    while (start <= path.size()) {
        const auto slash = path.find('/', start);
        const auto key =
            path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (!key.empty()) {
            if (!IsValidKey(key)) return std::nullopt;
            keys.emplace_back(key);
        }
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return keys;
}

std::string WirePath(const Keys& keys) {
    if (keys.empty()) return "/";
    std::string out;
    for (const auto& k : keys)
        out += "/" + k;
    return out;
}

// Equal lists count as a prefix, and the empty list (the root) is a prefix of every path.
bool IsPrefix(const Keys& prefix, const Keys& keys) {
    if (prefix.size() > keys.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (prefix[i] != keys[i]) return false;
    return true;
}

namespace {
bool IsSpecialKey(const std::string& key) {
    return key == ".sv" || key == ".value" || key == ".priority";
}
} // namespace

std::optional<json> Normalize(const json& value) {
    if (value.is_array()) {
        json obj = json::object();
        for (std::size_t i = 0; i < value.size(); ++i) {
            auto child = Normalize(value[i]);
            if (!child) return std::nullopt;
            // Dropped nulls leave gaps, since the index is kept: [5,null,7] becomes {"0":5,"2":7}.
            if (!child->is_null()) obj[std::to_string(i)] = std::move(*child);
        }
        return obj.empty() ? json(nullptr) : obj;
    }
    if (value.is_object()) {
        json obj = json::object();
        for (const auto& [key, child] : value.items()) {
            if (!IsValidKey(key) && !IsSpecialKey(key)) return std::nullopt;
            if (key == ".sv") { // a server value stays as written
                obj[key] = child;
                continue;
            }
            auto normal = Normalize(child);
            if (!normal) return std::nullopt;
            // Children are pruned first, so emptiness travels upwards: {"a":{"b":null}} ends as
            // null.
            if (!normal->is_null()) obj[key] = std::move(*normal);
        }
        return obj.empty() ? json(nullptr) : obj;
    }
    // A discarded value is what nlohmann's parser returns for bad text when exceptions are off.
    if (value.is_discarded()) return std::nullopt;
    return value;
}

json ValueAt(const json& root, const Keys& keys, std::size_t from) {
    // Walks by pointer, so only the value found is copied.
    const json* node = &root;
    for (std::size_t i = from; i < keys.size(); ++i) {
        if (!node->is_object()) return nullptr;
        const auto it = node->find(keys[i]);
        if (it == node->end()) return nullptr;
        node = &*it;
    }
    return *node;
}

void SetAt(json& root, const Keys& keys, std::size_t from, json value) {
    if (from >= keys.size()) {
        root = std::move(value);
        return;
    }
    // A plain value in the way of a deeper write is replaced by an object; a delete leaves it
    // alone.
    if (!root.is_object()) {
        if (value.is_null()) return; // nothing there to delete
        root = json::object();
    }
    const auto& key = keys[from];
    if (from + 1 == keys.size()) {
        if (value.is_null())
            root.erase(key);
        else
            root[key] = std::move(value);
    } else {
        auto it = root.find(key);
        if (it == root.end()) {
            if (value.is_null()) return;
            it = root.emplace(key, json::object()).first;
        }
        SetAt(*it, keys, from + 1, std::move(value));
        // Clears up after the recursive call. Deleting a/b from {"a":{"b":1}} empties the inner
        // object, which turns null below; "a" is then erased here and the root becomes null too.
        if (it->is_null() || (it->is_object() && it->empty())) root.erase(it);
    }
    if (root.is_object() && root.empty()) root = nullptr;
}

} // namespace velkoda::net::dbtree
