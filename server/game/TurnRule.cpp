/*
 * Computes one turn step without side effects: it copies the state, changes the copy by action and
 * player, and returns it with a result, leaving storage and locking to the caller.
 */
#include "server/game/TurnStore.h"

namespace velkoda::server::game {

TurnStep ApplyTurnRule(const RoomTurnState& state, TurnAction action, int player, int drawn, TurnTime time) {
    TurnStep step{TurnStep::Result::Unchanged, state};
    // With the default wait, a forced change by player 2 as the first step sees 0 ms gone by and
    // is Kept.
    if (step.state.sinceMs == 0) step.state.sinceMs = time.nowMs; // the room's first step starts the clock
    const auto pass = [&](int to) {
        step.result = TurnStep::Result::Changed;
        step.state.holder = to;
        step.state.thrown = false;
        step.state.sinceMs = time.nowMs;
    };
    const int other = state.holder == 1 ? 2 : 1;
    switch (action) {
    case TurnAction::Throw:
        if (state.holder != player) {
            step.result = TurnStep::Result::NotHolder;
        } else if (state.thrown) {
            step.result = TurnStep::Result::Repeated;
        } else {
            step.result = TurnStep::Result::Threw;
            step.state.thrown = true;
            step.state.lastNumber = drawn;
            step.state.lastDrawer = player;
            step.state.sinceMs = time.nowMs;
        }
        return step;
    case TurnAction::Change:
        if (state.thrown) pass(other); // else nothing thrown since the last change
        return step;
    case TurnAction::ForcedChange:
        if (player == state.holder) {
            pass(other);
        } else if (time.nowMs - step.state.sinceMs > time.takeAfterMs && state.lastDrawer != player) {
            // With takeAfterMs 10000 and sinceMs 5000, a request at 15000 is still Kept, and one
            // at 15001 takes the turn.
            pass(player);
        } else {
            step.result = TurnStep::Result::Kept;
        }
        return step;
    }
    return step;
}

} // namespace velkoda::server::game
