#pragma once
// The users a room belongs to: the first two who write under its code. The
// room record ("RoomCode"/code) and its status ("Status"/code) share them.
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace velkoda::rtdb {

class RoomMembers {
  public:
    static constexpr std::size_t kSeats = 2;

    const std::vector<std::string>& Of(const std::string& code) const;
    bool IsMember(const std::string& code, const std::string& uid) const;
    bool IsFull(const std::string& code) const { return Of(code).size() >= kSeats; }
    // Takes a free seat; false when uid is already in or the room is full.
    bool Claim(const std::string& code, const std::string& uid);
    bool Release(const std::string& code);
    void Set(const std::string& code, std::vector<std::string> uids);
    // How many rooms uid holds a seat in.
    std::size_t RoomsOf(const std::string& uid) const;

    nlohmann::json ToJson() const;
    // Replaces every room from j (what ToJson made); on a value of another
    // shape nothing changes and the answer says what is wrong.
    std::string FromJson(const nlohmann::json& j);

  private:
    void Count(const std::vector<std::string>& uids, bool add);

    std::map<std::string, std::vector<std::string>> rooms_;
    std::map<std::string, std::size_t> perUser_;
};

} // namespace velkoda::rtdb
