/*
 * Works out one turn step as a pure function of state, action, player and number; storing the
 * returned state is left to the caller.
 */
#include "server/game/TurnStore.h"

namespace velkoda::server::game {

TurnStep ApplyTurnRule(const RoomTurnState& state, TurnAction action, int player, int drawn) {
    // Starts as "nothing happened", so each branch sets only what differs; NotHolder and Repeated
    // return the state untouched.
    TurnStep step{TurnStep::Result::Unchanged, state};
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
        }
        return step;
    case TurnAction::Change:
        if (!state.thrown) return step; // nothing thrown since the last change
        [[fallthrough]];
    case TurnAction::ForcedChange:
        // The player is not consulted: either one may pass the turn. lastNumber survives the
        // change.
        step.result = TurnStep::Result::Changed;
        step.state.holder = state.holder == 1 ? 2 : 1;
        step.state.thrown = false;
        return step;
    }
    return step;
}

} // namespace velkoda::server::game
