// The game server's reading of request texts, on arbitrary text: no crash, and
// a request it accepts names a room of digits and a player 1 or 2.
#include "server/game/GameRequest.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velkoda::server::game;
    const auto r = ParseGameRequest(std::string_view(reinterpret_cast<const char*>(data), size));
    switch (r.kind) {
    case GameRequestKind::Throw:
    case GameRequestKind::TurnChange:
    case GameRequestKind::ForcedTurnChange:
        if (!IsRoomCode(r.room) || (r.player != 1 && r.player != 2)) __builtin_trap();
        break;
    case GameRequestKind::RoomList:
        for (const auto& room : r.rooms)
            if (!IsRoomCode(room)) __builtin_trap();
        break;
    default:
        break;
    }
    return 0;
}
