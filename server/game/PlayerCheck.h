#pragma once
// Who is asking the game endpoint: the user behind the ID token a request
// carries, and where that user sits. A room's seats are the database's room
// members in order: the first is player 1 (the creator), the second player 2.
#include "server/game/TurnStore.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velkoda::server::game {

class SeatDirectory {
  public:
    virtual ~SeatDirectory() = default;
    // The uids seated in room, in seat order (empty: nobody; the room is over
    // or never began). Empty optional when the directory cannot be reached.
    virtual std::optional<std::vector<std::string>> Seats(const std::string& room) = 0;
};

// A shared store that holds both the seats and the turns checks the seat and
// applies the step as one operation (one round trip instead of two).
class SeatedTurns {
  public:
    struct Outcome {
        int player = 0; // the user's seat; 0: not seated (nothing applied)
        TurnStep step;
    };
    virtual ~SeatedTurns() = default;
    // Empty when the store cannot be reached.
    virtual std::optional<Outcome> ApplySeated(const std::string& room, const std::string& uid,
                                               TurnAction action, int drawn, TurnTime time) = 0;
};

struct PlayerCheck {
    // The uid an ID token was issued to; empty with why set when the token is
    // forged, expired or unreadable. Unset: this server cannot check tokens.
    std::function<std::optional<std::string>(std::string_view token, std::string& why)> uidOf;
    std::shared_ptr<SeatDirectory> seats;
    // Optional: when set, signed throws and turn changes go here instead of
    // to seats and then the turn store.
    std::shared_ptr<SeatedTurns> seatedTurns;

    bool Usable() const { return uidOf && seats; }
};

} // namespace velkoda::server::game
