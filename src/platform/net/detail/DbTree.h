#pragma once
// The database's values as the wire has them, for the net module's .cpp
// files only (nlohmann/json inside): paths split into keys, the value
// rules (no empty objects, arrays become index-keyed objects, null deletes)
// and writes into a cached copy of a subtree.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velkoda::net::dbtree {

using Keys = std::vector<std::string>;

// A key the service accepts: not empty, none of . # $ [ ] / and no control
// characters.
bool IsValidKey(std::string_view key);
// "RoomCode/123" or "/RoomCode/123/" -> {"RoomCode","123"}; "" or "/" -> the root.
// Empty when a key is not valid.
std::optional<Keys> ParsePath(std::string_view path);
// {"RoomCode","123"} -> "/RoomCode/123"; the root is "/".
std::string WirePath(const Keys& keys);

bool IsPrefix(const Keys& prefix, const Keys& keys);

// The value as it goes to the service: nulls and empty objects pruned,
// arrays as objects keyed "0", "1", ...; {} becomes null. Empty when a key is
// not valid (".sv", ".value" and ".priority" are allowed as they are).
std::optional<nlohmann::json> Normalize(const nlohmann::json& value);

// The value at `keys` below `root` (null when missing).
nlohmann::json ValueAt(const nlohmann::json& root, const Keys& keys, std::size_t from = 0);
// Replaces the value at `keys` below `root` (null deletes, and parents left
// empty disappear).
void SetAt(nlohmann::json& root, const Keys& keys, std::size_t from, nlohmann::json value);

} // namespace velkoda::net::dbtree
