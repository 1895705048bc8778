#include "rtdb/RoomMembers.h"

#include <algorithm>

namespace velkoda::rtdb {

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
    if (uid.empty() || IsMember(code, uid) || IsFull(code)) return false;
    rooms_[code].push_back(uid);
    return true;
}

bool RoomMembers::Release(const std::string& code) {
    return rooms_.erase(code) > 0;
}

void RoomMembers::Set(const std::string& code, std::vector<std::string> uids) {
    if (uids.empty())
        rooms_.erase(code);
    else
        rooms_[code] = std::move(uids);
}

nlohmann::json RoomMembers::ToJson() const {
    nlohmann::json j = nlohmann::json::object();
    for (const auto& [code, uids] : rooms_)
        j[code] = uids;
    return j;
}

std::string RoomMembers::FromJson(const nlohmann::json& j) {
    if (!j.is_object()) return std::string("a JSON ") + j.type_name() + " where an object belongs";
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
    return "";
}

} // namespace velkoda::rtdb
