/*
 * Keeps the list of users seated in each room and, beside it, a count of rooms per user, so that
 * RoomsOf needs no scan. The two maps have to change together: Claim raises the count itself,
 * while Release, Set and FromJson go through Count. Rooms without users and counts of zero are not
 * stored, so an unknown room and an emptied one look the same.
 */
#include "rtdb/RoomMembers.h"

#include <algorithm>

namespace velkoda::rtdb {

// The reference points into the map, so it is good only until that room is changed or released.
const std::vector<std::string>& RoomMembers::Of(const std::string& code) const {
    static const std::vector<std::string> kNone;
    auto it = rooms_.find(code);
    return it == rooms_.end() ? kNone : it->second;
}

bool RoomMembers::IsMember(const std::string& code, const std::string& uid) const {
    const auto& m = Of(code);
    return std::find(m.begin(), m.end(), uid) != m.end();
}

bool RoomMembers::Claim(const std::string& code, const std::string& uid) {
    // These checks come before rooms_[code], which would create an empty room for a refused claim.
    if (uid.empty() || IsMember(code, uid) || IsFull(code)) return false;
    rooms_[code].push_back(uid);
    ++perUser_[uid];
    return true;
}

bool RoomMembers::Release(const std::string& code) {
    auto it = rooms_.find(code);
    if (it == rooms_.end()) return false;
    Count(it->second, false);
    rooms_.erase(it);
    return true;
}

void RoomMembers::Set(const std::string& code, std::vector<std::string> uids) {
    // Takes the old list out of the counts first. Going from {a, b} to {b} drops a's count by one
    // and leaves b's where it was.
    Release(code);
    if (uids.empty()) return;
    Count(uids, true);
    rooms_[code] = std::move(uids);
}

std::size_t RoomMembers::RoomsOf(const std::string& uid) const {
    auto it = perUser_.find(uid);
    return it == perUser_.end() ? 0 : it->second;
}

void RoomMembers::Count(const std::vector<std::string>& uids, bool add) {
    for (const auto& uid : uids) {
        if (add) {
            ++perUser_[uid];
            continue;
        }
        auto it = perUser_.find(uid);
        if (it != perUser_.end() && --it->second == 0) perUser_.erase(it);
    }
}

nlohmann::json RoomMembers::ToJson() const {
    nlohmann::json j = nlohmann::json::object();
    for (const auto& [code, uids] : rooms_)
        j[code] = uids;
    return j;
}

std::string RoomMembers::FromJson(const nlohmann::json& j) {
    if (!j.is_object()) return std::string("a JSON ") + j.type_name() + " where an object belongs";
    // Built aside and moved in at the end, so an early return leaves the present rooms untouched.
    std::map<std::string, std::vector<std::string>> rooms;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const auto& uids = it.value();
        if (!uids.is_array() || uids.size() > kSeats)
            return "room " + it.key() + ": not a list of at most " + std::to_string(kSeats) + " users";
        std::vector<std::string> list;
        for (const auto& uid : uids) {
            if (!uid.is_string() || uid.get_ref<const std::string&>().empty())
                return "room " + it.key() + ": a user that is not a name";
            list.push_back(uid.get<std::string>());
        }
        if (!list.empty()) rooms[it.key()] = std::move(list);
    }
    rooms_ = std::move(rooms);
    perUser_.clear();
    for (const auto& [code, uids] : rooms_)
        Count(uids, true);
    return "";
}

} // namespace velkoda::rtdb
