#pragma once
// Where the game endpoint keeps each room's turn. An interface so that several
// game endpoints (one per machine) can later share one store: every change is
// a compare-and-swap on a version, which a shared store (a database row, a
// key-value server) can offer as one atomic step.
#include <cstdint>
#include <string>

namespace velkoda::server::game {

struct RoomTurnState {
    int holder = 1;      // the player who may throw; the creator first
    bool thrown = false; // a throw happened since the last turn change
    int lastNumber = 0;  // the last number drawn in this room
};

class TurnStore {
  public:
    struct Versioned {
        RoomTurnState state;
        std::uint64_t version = 0; // 0: the store has no state for this room
    };

    virtual ~TurnStore() = default;

    // The room's state, or a fresh one with version 0.
    virtual Versioned Load(const std::string& room) = 0;

    // Stores next when the room's version is still expectedVersion (0: the room
    // must be absent). False when someone else changed it first.
    virtual bool CompareAndSwap(const std::string& room, std::uint64_t expectedVersion,
                                const RoomTurnState& next) = 0;

    virtual void Forget(const std::string& room) = 0;
};

} // namespace velkoda::server::game
