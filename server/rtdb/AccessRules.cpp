/*
 * Decides access from the caller's identity and whether the room named by the path's second key is
 * full.
 */
#include "rtdb/AccessRules.h"

namespace velkoda::rtdb {

std::optional<std::string> AccessRules::RoomOf(const Path& path) {
    const auto& keys = path.Keys();
    // A bare area path such as Status has one key and names no room.
    if (keys.size() < 2) return std::nullopt;
    if (keys[0] != "RoomCode" && keys[0] != "Status") return std::nullopt;
    return keys[1];
}

bool AccessRules::MayAccess(const Identity& who, const Path& path, const RoomMembers& members) {
    if (who.admin) return true;
    if (who.uid.empty()) return false;
    auto code = RoomOf(path);
    if (!code) return false;
    return !members.IsFull(*code) || members.IsMember(*code, who.uid);
}

} // namespace velkoda::rtdb
