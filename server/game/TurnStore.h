#pragma once
// Where the game endpoint keeps each room's turn: who holds the throw, whether
// it was thrown since the last change, and the last number. Every step of a
// room is one atomic operation of the store (a lock in memory, one script on
// a shared store), so several game endpoints in several processes can share
// one store with no read-modify-write race between them.
#include <cstdint>
#include <optional>
#include <string>

namespace velkoda::server::game {

struct RoomTurnState {
    int holder = 1;      // the player who may throw; the creator first
    bool thrown = false; // a throw happened since the last turn change
    int lastNumber = 0;  // the last number drawn in this room
    int lastDrawer = 0;  // the player who drew it (0: nobody yet)
    // When the turn last moved (a throw or a pass), in ms since the epoch;
    // 0 before the room's first step, which starts the clock.
    std::int64_t sinceMs = 0;
};

enum class TurnAction { Throw, Change, ForcedChange };

struct TurnStep {
    // The numbers are part of the shared store's script: keep them.
    enum class Result { NotHolder = 0, Threw = 1, Repeated = 2, Changed = 3, Unchanged = 4, Kept = 5 };
    Result result = Result::NotHolder;
    RoomTurnState state; // after the step
};

// When a step is asked for, and how long a turn must sit before the other
// seat may take it by force (the presence threshold of the game).
struct TurnTime {
    std::int64_t nowMs = 0;
    std::int64_t takeAfterMs = 10000;
};

// The turn rule, the one statement of it (the shared store's script mirrors
// it, and a test runs one table of cases through both):
//   throw by the holder, not thrown yet  -> Threw: thrown, lastNumber = drawn
//   throw by the holder, thrown already  -> Repeated: unchanged (one throw per turn)
//   throw by the other player            -> NotHolder: unchanged
//   change after a throw                 -> Changed: the other player holds, not thrown
//   change with no throw since           -> Unchanged
//   forced change by the holder          -> Changed: the holder passes the turn
//   forced change by the other player    -> Changed (the asker holds) only when the
//                                           turn sat still for longer than takeAfterMs
//                                           and the asker did not draw the last
//                                           number; else Kept: unchanged
// So no player can win the turn back to draw again: a turn that drew a
// number keeps it until the turn passes, and a player who passed the turn
// (or had it passed on) gets it back only when the other player throws or
// passes it, or has left it sitting without having been the last to draw.
TurnStep ApplyTurnRule(const RoomTurnState& state, TurnAction action, int player, int drawn,
                       TurnTime time = {});

class TurnStore {
  public:
    virtual ~TurnStore() = default;

    // One step of the room's turn (a room the store does not know starts as
    // RoomTurnState{}). drawn is the number a throw stores. Empty when the
    // store cannot be reached: then the step did not happen.
    virtual std::optional<TurnStep> Apply(const std::string& room, TurnAction action, int player, int drawn,
                                          TurnTime time = {}) = 0;

    // The room starts again from RoomTurnState{}. False when the store cannot be reached.
    virtual bool Forget(const std::string& room) = 0;

    // For the start-up log line: "memory (up to 100000 rooms)", "redis 10.0.0.5:6379/0".
    virtual std::string Describe() const = 0;

    // Whether a step may wait on another process (a shared store): the
    // endpoint then runs off the I/O threads.
    virtual bool MayWait() const { return false; }
};

} // namespace velkoda::server::game
