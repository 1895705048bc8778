/*
 * Decides access in two stages: MayEverAccess settles what the identity and the path alone can
 * tell, then the MayAccess overloads look at the room's seats.
 */
#include "rtdb/AccessRules.h"

#include <algorithm>

namespace velkoda::rtdb {

std::optional<std::string> AccessRules::RoomOf(const Path& path) {
    const auto& keys = path.Keys();
    if (keys.size() < 2) return std::nullopt;
    if (keys[0] != "RoomCode" && keys[0] != "Status") return std::nullopt;
    return keys[1];
}

bool AccessRules::MayAccess(const Identity& who, const Path& path, const RoomMembers& members) {
    if (!MayEverAccess(who, path)) return false;
    if (who.admin) return true;
    // For a non-admin, MayEverAccess has already found a room, so code holds a value. The admin
    // return must stay above, as an admin's path may lie outside the rooms.
    auto code = RoomOf(path);
    return !members.IsFull(*code) || members.IsMember(*code, who.uid);
}

bool AccessRules::MayAccess(const Identity& who, const Path& path, const std::vector<std::string>& seats) {
    if (!MayEverAccess(who, path)) return false;
    if (who.admin) return true;
    return seats.size() < RoomMembers::kSeats ||
           std::find(seats.begin(), seats.end(), who.uid) != seats.end();
}

bool AccessRules::MayEverAccess(const Identity& who, const Path& path) {
    if (who.admin) return true;
    return !who.uid.empty() && RoomOf(path).has_value();
}

} // namespace velkoda::rtdb
