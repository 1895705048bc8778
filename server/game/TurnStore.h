#pragma once
// Where the game endpoint keeps each room's turn: who holds the throw, whether
// it was thrown since the last change, and the last number. Every step of a
// room is one atomic operation of the store (a lock in memory, one script on
// a shared store), so several game endpoints in several processes can share
// one store with no read-modify-write race between them.
#include <optional>
#include <string>

namespace velkoda::server::game {

struct RoomTurnState {
    int holder = 1;      // the player who may throw; the creator first
    bool thrown = false; // a throw happened since the last turn change
    int lastNumber = 0;  // the last number drawn in this room
};

enum class TurnAction { Throw, Change, ForcedChange };

struct TurnStep {
    // The numbers are part of the shared store's script: keep them.
    enum class Result { NotHolder = 0, Threw = 1, Repeated = 2, Changed = 3, Unchanged = 4 };
    Result result = Result::NotHolder;
    RoomTurnState state; // after the step
};

// The turn rule, the one statement of it (the shared store's script mirrors
// it, and a test runs one table of cases through both):
//   throw by the holder, not thrown yet  -> Threw: thrown, lastNumber = drawn
//   throw by the holder, thrown already  -> Repeated: unchanged (one throw per turn)
//   throw by the other player            -> NotHolder: unchanged
//   change after a throw, forced change  -> Changed: the other player holds, not thrown
//   change with no throw since           -> Unchanged
TurnStep ApplyTurnRule(const RoomTurnState& state, TurnAction action, int player, int drawn);

class TurnStore {
  public:
    virtual ~TurnStore() = default;

    // One step of the room's turn (a room the store does not know starts as
    // RoomTurnState{}). drawn is the number a throw stores. Empty when the
    // store cannot be reached: then the step did not happen.
    virtual std::optional<TurnStep> Apply(const std::string& room, TurnAction action, int player,
                                          int drawn) = 0;

    // The room starts again from RoomTurnState{}. False when the store cannot be reached.
    virtual bool Forget(const std::string& room) = 0;

    // For the start-up log line: "memory (up to 100000 rooms)", "redis 10.0.0.5:6379/0".
    virtual std::string Describe() const = 0;

    // Whether a step may wait on another process (a shared store): the
    // endpoint then runs off the I/O threads.
    virtual bool MayWait() const { return false; }
};

} // namespace velkoda::server::game
