/*
 * Plays a fixed script of turn steps against a store and compares the result and the state after
 * each one. The rows build on one another, so their order matters and the room must start
 * untouched, with player 1 holding and nothing thrown. The script ends with player 2 holding and
 * nothing thrown, which the tests that forget a room afterwards rely on.
 */
#pragma once
// One game's worth of turn steps with what each must give, for every turn
// store (in memory, in Redis) and for the rule itself.
#include "server/game/TurnStore.h"

#include <gtest/gtest.h>

#include <string>

namespace velkoda::testing {

struct TurnRuleCase {
    const char* what;
    server::game::TurnAction action;
    int player;
    // Not always the number that counts: the repeated throw draws 9 and must still give 7.
    int drawn;
    server::game::TurnStep::Result result;
    // This and the next two fields are the state after the step.
    int holder;
    bool thrown;
    // Survives a change of turn: 7 stays until player 2 throws 42.
    int last;
};

inline const TurnRuleCase kTurnRuleCases[] = {
    {"player 2 may not throw first", server::game::TurnAction::Throw, 2, 5,
     server::game::TurnStep::Result::NotHolder, 1, false, 0},
    {"a change with nothing thrown keeps the holder", server::game::TurnAction::Change, 2, 0,
     server::game::TurnStep::Result::Unchanged, 1, false, 0},
    {"the holder throws", server::game::TurnAction::Throw, 1, 7, server::game::TurnStep::Result::Threw, 1,
     true, 7},
    {"asking again this turn gives the same number", server::game::TurnAction::Throw, 1, 9,
     server::game::TurnStep::Result::Repeated, 1, true, 7},
    {"the other player still may not throw", server::game::TurnAction::Throw, 2, 3,
     server::game::TurnStep::Result::NotHolder, 1, true, 7},
    {"the change after a throw passes the turn", server::game::TurnAction::Change, 2, 0,
     server::game::TurnStep::Result::Changed, 2, false, 7},
    {"a second change without a throw does not", server::game::TurnAction::Change, 1, 0,
     server::game::TurnStep::Result::Unchanged, 2, false, 7},
    {"the old holder is out of turn", server::game::TurnAction::Throw, 1, 4,
     server::game::TurnStep::Result::NotHolder, 2, false, 7},
    {"the new holder throws", server::game::TurnAction::Throw, 2, 42, server::game::TurnStep::Result::Threw,
     2, true, 42},
    {"a forced change passes the turn", server::game::TurnAction::ForcedChange, 1, 0,
     server::game::TurnStep::Result::Changed, 1, false, 42},
    {"and passes it even with nothing thrown", server::game::TurnAction::ForcedChange, 1, 0,
     server::game::TurnStep::Result::Changed, 2, false, 42},
    {"a forced change clears the throw", server::game::TurnAction::Change, 1, 0,
     server::game::TurnStep::Result::Unchanged, 2, false, 42},
};

// Runs the whole table on one room of store.
inline void ExpectTurnRule(server::game::TurnStore& store, const std::string& room) {
    for (const auto& c : kTurnRuleCases) {
        const auto step = store.Apply(room, c.action, c.player, c.drawn);
        // Leaves only this function, at the first row without an answer, since the later rows
        // would start from the wrong state.
        ASSERT_TRUE(step) << c.what;
        EXPECT_EQ(step->result, c.result) << c.what;
        EXPECT_EQ(step->state.holder, c.holder) << c.what;
        EXPECT_EQ(step->state.thrown, c.thrown) << c.what;
        EXPECT_EQ(step->state.lastNumber, c.last) << c.what;
    }
}

} // namespace velkoda::testing
