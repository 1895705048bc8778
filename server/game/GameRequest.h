#pragma once
// The request texts the game server understands (inside the envelope):
//   throw               "1:<room>,2:<player>"
//   turn change         "1:<room>,2:<player>,3:1"
//   forced turn change  "1:<room>,2:<player>,4:1"
//   version query       "1:v<nonce>,2:0"
//   room list           "1:r<room>,r<room>...,2:0" (empty items allowed, even
//                       an empty list: "1:,2:0")
// A room is 1 to 32 decimal digits; a player is 1 or 2.
#include <string>
#include <string_view>
#include <vector>

namespace velkoda::server::game {

enum class GameRequestKind { Throw, TurnChange, ForcedTurnChange, VersionQuery, RoomList, Malformed };

struct GameRequest {
    GameRequestKind kind = GameRequestKind::Malformed;
    std::string room;               // Throw, TurnChange, ForcedTurnChange
    int player = 0;                 // Throw, TurnChange, ForcedTurnChange
    std::vector<std::string> rooms; // RoomList
    std::string error;              // Malformed: why, for the log (never echoes the text)
};

GameRequest ParseGameRequest(std::string_view text);

bool IsRoomCode(std::string_view text);

} // namespace velkoda::server::game
