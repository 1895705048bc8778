/*
 * Turns the opened request text into a GameRequest, or into a Malformed one with a reason for the
 * log. ParseGameRequest tries the two lobby forms first, known by their ",2:0" ending, and then
 * reads the rest as a throw or turn change of two or three comma-separated parts. Matching is
 * strict: extra parts, blanks or unknown numbers are refused.
 */
#include "server/game/GameRequest.h"

namespace velkoda::server::game {

namespace {

// ASCII digits only, and an empty text is not a number; IsRoomCode and the version query both rely
// on that.
bool IsDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Leaves kind at its default, Malformed, so only the reason has to be filled in.
GameRequest Malformed(std::string why) {
    GameRequest r;
    r.error = std::move(why);
    return r;
}

// Keeps empty items: "a,,b" gives three parts and an empty text gives one. The views point into
// text, so it must outlive them.
std::vector<std::string_view> Split(std::string_view text, char sep) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        const auto at = text.find(sep, start);
        out.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return out;
        start = at + 1;
    }
}

} // namespace

bool IsRoomCode(std::string_view text) {
    return text.size() <= 32 && IsDigits(text);
}

GameRequest ParseGameRequest(std::string_view text) {
    if (text.substr(0, 2) != "1:") return Malformed("request does not start with \"1:\"");
    constexpr std::string_view kLobbyEnd = ",2:0";

    // Version query and room list: "1:" subject ",2:0", subject not a room code.
    if (text.size() >= 2 + kLobbyEnd.size() && text.substr(text.size() - kLobbyEnd.size()) == kLobbyEnd) {
        const auto subject = text.substr(2, text.size() - 2 - kLobbyEnd.size());
        if (!subject.empty() && subject.front() == 'v') {
            // A bare "v" fails because IsDigits refuses an empty text; the size limit allows "v"
            // and up to 11 digits.
            if (!IsDigits(subject.substr(1)) || subject.size() > 12) return Malformed("bad version query");
            GameRequest r;
            r.kind = GameRequestKind::VersionQuery;
            return r;
        }
        // A leading "," is a list whose first item is empty. A subject that starts with a digit
        // falls through and is refused below, since "2:0" names no player.
        if (subject.empty() || subject.front() == 'r' || subject.front() == ',') {
            GameRequest r;
            r.kind = GameRequestKind::RoomList;
            for (const auto item : Split(subject, ',')) {
                if (item.empty()) continue;
                if (item.front() != 'r' || !IsRoomCode(item.substr(1)))
                    return Malformed("bad room list item");
                // Stored without the "r", in the same form as GameRequest::room, so both name the
                // same room in the store.
                r.rooms.emplace_back(item.substr(1));
            }
            if (r.rooms.size() > 1000) return Malformed("room list longer than 1000 rooms");
            return r;
        }
    }

    const auto parts = Split(text, ',');
    if (parts.size() < 2 || parts.size() > 3)
        return Malformed("request has " + std::to_string(parts.size()) + " parts");
    // The "1:" test above guarantees two characters before any comma, so this substr cannot go out
    // of range.
    const auto room = parts[0].substr(2);
    if (room.empty()) return Malformed("missing room code");
    if (!IsRoomCode(room)) return Malformed("room code is not 1 to 32 digits");
    if (parts[1] != "2:1" && parts[1] != "2:2") return Malformed("player is not \"2:1\" or \"2:2\"");

    GameRequest r;
    r.room = std::string(room);
    // The part is known to be "2:1" or "2:2", so its last character gives 1 or 2.
    r.player = parts[1].back() - '0';
    if (parts.size() == 2)
        r.kind = GameRequestKind::Throw;
    else if (parts[2] == "3:1")
        r.kind = GameRequestKind::TurnChange;
    else if (parts[2] == "4:1")
        r.kind = GameRequestKind::ForcedTurnChange;
    else
        return Malformed("unknown request part");
    return r;
}

} // namespace velkoda::server::game
