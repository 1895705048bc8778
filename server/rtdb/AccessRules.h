#pragma once
// Who may read and write where. Only the two room areas are open, and only
// to signed-in users: a room with a free seat to anyone, a full room to its
// two members. Everything else, the root and the area lists included, is
// closed. Admin (test mode "owner") passes everywhere.
#include "rtdb/Identity.h"
#include "rtdb/Path.h"
#include "rtdb/RoomMembers.h"

#include <optional>
#include <string>
#include <vector>

namespace velkoda::rtdb {

class AccessRules {
  public:
    // The room code a path lies in ("RoomCode"/code/... or "Status"/code/...).
    static std::optional<std::string> RoomOf(const Path& path);
    // Reads and writes follow the same rule.
    static bool MayAccess(const Identity& who, const Path& path, const RoomMembers& members);
    // The same with the members of path's room as they are stored.
    static bool MayAccess(const Identity& who, const Path& path, const std::vector<std::string>& seats);
    // What can be told without the members: false when no room member
    // could be let in either (not signed in, or outside the rooms).
    static bool MayEverAccess(const Identity& who, const Path& path);
};

} // namespace velkoda::rtdb
