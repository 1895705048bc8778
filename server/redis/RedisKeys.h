#pragma once
// The keys of the shared store. A room's keys carry its code in braces, so
// they all hash to the same slot of a Redis Cluster; so do a user's and a
// database process's. Every suffix below ends differently from the others,
// so no two kinds of key can ever name the same key.
//
// The game's turns:
//   velkoda:{ROOM}:turn   hash  h holder (1|2), t thrown (0|1), n last number,
//                               d who drew it (0|1|2), s when the turn last moved (ms),
//                               rid / res the last request applied and its result
//                               expires room_idle_seconds after the room's last step
//   velkoda:{ROOM}:seats  text  the seated uids in seat order, separated by one blank
//                               with a journal database: written by the database role,
//                               expires room_idle_seconds after it was last written
//                               (rewritten well before); with the rooms in Redis:
//                               kept there by the database's own writes, no expiry
//   velkoda:seats-written text  set by the database role once it has written every
//                               room's seats; when it is missing (Redis restarted
//                               empty, lost its data) every room is written again
//   velkoda:revoked:UID   text  "1": the user was revoked; written by the database
//                               role, expires when every ID token made before
//                               the revocation has expired
//
// The database's rooms ([database] store = "redis://..."); AREA is a room
// code, or "/" for everything outside the two room areas (admin only):
//   velkoda:{AREA}:data     hash  one field per leaf of the area's tree: its path
//                                 from the root without the first "/"
//                                 ("RoomCode/123/EncString"), the value its JSON text
//   velkoda:{AREA}:version  text  counts the writes to the area
//   velkoda:{AREA}:recent   list  the last few writes' request ids and versions
//                                 ("ID VERSION"): a write sent again is recognised
//   velkoda:{AREA}:once     set   the on-disconnect writes that ran here; expires a day
//                                 after the last one
//   channel velkoda:{AREA}:changes:DB  every write's version, the seats after it and the
//                                 write itself, for the processes that show the area
//   velkoda:{user:UID}:rooms        set   the rooms the user holds (or is taking) a seat in
//   velkoda:{user:UID}:ondisconnect hash  the user's on-disconnect writes, by
//                                 "PROCESS:CONNECTION:NUMBER": "BYTES WRITE"
//   velkoda:{process:ID}:lease      text  the database process ID is alive; renewed
//                                 every second, expires after five
//   velkoda:{process:ID}:takeover   text  a survivor runs ID's on-disconnect writes
//   velkoda:{process:ID}:users      set   the users with on-disconnect writes under ID
//   velkoda:database-processes      set   the database processes that hold a lease
//
// The sign-in's users, with the rooms in Redis (RedisSessionRegistry):
//   velkoda:{user:UID}:refresh  hash  g the live refresh token's generation, revoked 1, the
//                                     last rotation (replaced, next, iat, until: a refresh
//                                     retried within its grace gets the same answer)
//   velkoda:revoked-users       set   every revoked user
//   velkoda:auth-secret-check   text  names the signing secret (a keyed hash of it): a
//                                     process with another auth-secret.key refuses to start
//   channel velkoda:revocations:DB    each revocation, for every database process
#include <string>
#include <vector>

namespace velkoda::server::redis {

inline std::string TurnKey(const std::string& room) {
    return "velkoda:{" + room + "}:turn";
}
inline std::string SeatsKey(const std::string& room) {
    return "velkoda:{" + room + "}:seats";
}
// The seated uids a seats key holds, in seat order.
inline std::vector<std::string> SplitSeats(const std::string& text) {
    std::vector<std::string> uids;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto blank = text.find(' ', start);
        const auto end = blank == std::string::npos ? text.size() : blank;
        if (end > start) uids.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return uids;
}
inline std::string RevokedKey(const std::string& uid) {
    return "velkoda:revoked:" + uid;
}
inline std::string SeatsMarkerKey() {
    return "velkoda:seats-written";
}

inline std::string AreaKey(const std::string& area, const char* kind) {
    return "velkoda:{" + area + "}:" + kind;
}
inline std::string ChangesChannel(const std::string& area, int db) {
    return "velkoda:{" + area + "}:changes:" + std::to_string(db);
}
inline std::string UserKey(const std::string& uid, const char* kind) {
    return "velkoda:{user:" + uid + "}:" + kind;
}
inline std::string ProcessKey(const std::string& id, const char* kind) {
    return "velkoda:{process:" + id + "}:" + kind;
}
inline std::string ProcessesKey() {
    return "velkoda:database-processes";
}
inline std::string RevokedUsersKey() {
    return "velkoda:revoked-users";
}
inline std::string SecretCheckKey() {
    return "velkoda:auth-secret-check";
}
inline std::string RevocationsChannel(int db) {
    return "velkoda:revocations:" + std::to_string(db);
}

} // namespace velkoda::server::redis
