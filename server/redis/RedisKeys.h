#pragma once
// The keys of the shared store. The room code sits in braces, so both keys of
// one room hash to the same slot of a Redis Cluster.
//
//   velkoda:{ROOM}:turn   hash  h holder (1|2), t thrown (0|1), n last number,
//                               d who drew it (0|1|2), s when the turn last moved (ms),
//                               rid / res the last request applied and its result
//                               expires room_idle_seconds after the room's last step
//   velkoda:{ROOM}:seats  text  the seated uids in seat order, separated by one blank
//                               written by the database role; expires room_idle_seconds
//                               after it was last written (rewritten well before)
//   velkoda:seats-written text  set by the database role once it has written every
//                               room's seats; when it is missing (Redis restarted
//                               empty, lost its data) every room is written again
//   velkoda:revoked:UID   text  "1": the user was revoked; written by the database
//                               role, expires when every ID token made before
//                               the revocation has expired
#include <string>

namespace velkoda::server::redis {

inline std::string TurnKey(const std::string& room) {
    return "velkoda:{" + room + "}:turn";
}
inline std::string SeatsKey(const std::string& room) {
    return "velkoda:{" + room + "}:seats";
}
inline std::string RevokedKey(const std::string& uid) {
    return "velkoda:revoked:" + uid;
}
inline std::string SeatsMarkerKey() {
    return "velkoda:seats-written";
}

} // namespace velkoda::server::redis
