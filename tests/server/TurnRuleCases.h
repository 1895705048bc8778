#pragma once
// One game's worth of turn steps with what each must give, for every turn
// store (in memory, in Redis) and for the rule itself; and request sequences
// (one seat, both seats, interleaved, with the turn left sitting) checked by
// a watcher that no seat ever draws a second number for one turn.
#include "server/game/TurnStore.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velkoda::testing {

using server::game::TurnAction;
using TurnResult = server::game::TurnStep::Result;

// The presence threshold the tables use: a turn must sit 10 s before the
// other seat may take it.
inline constexpr std::int64_t kTakeAfterMs = 10000;

struct TurnRuleCase {
    const char* what;
    TurnAction action;
    int player;
    int drawn;
    std::int64_t atMs;
    TurnResult result;
    // This and the next two fields are the state after the step.
    int holder;
    bool thrown;
    // Survives a change of turn: 7 stays until player 2 throws 42.
    int last;
};

inline const TurnRuleCase kTurnRuleCases[] = {
    {"player 2 may not throw first", TurnAction::Throw, 2, 5, 1000, TurnResult::NotHolder, 1, false, 0},
    {"a change with nothing thrown keeps the holder", TurnAction::Change, 2, 0, 1000, TurnResult::Unchanged,
     1, false, 0},
    {"the holder throws", TurnAction::Throw, 1, 7, 2000, TurnResult::Threw, 1, true, 7},
    {"asking again this turn gives the same number", TurnAction::Throw, 1, 9, 2500, TurnResult::Repeated, 1,
     true, 7},
    {"the other player still may not throw", TurnAction::Throw, 2, 3, 2600, TurnResult::NotHolder, 1, true,
     7},
    {"nor take a turn that just moved", TurnAction::ForcedChange, 2, 0, 3000, TurnResult::Kept, 1, true, 7},
    {"the change after a throw passes the turn", TurnAction::Change, 2, 0, 4000, TurnResult::Changed, 2,
     false, 7},
    {"a second change without a throw does not", TurnAction::Change, 1, 0, 4100, TurnResult::Unchanged, 2,
     false, 7},
    {"the old holder is out of turn", TurnAction::Throw, 1, 4, 4200, TurnResult::NotHolder, 2, false, 7},
    {"who drew the last number cannot take the turn back, however long it sits", TurnAction::ForcedChange, 1,
     0, 30000, TurnResult::Kept, 2, false, 7},
    {"the new holder throws", TurnAction::Throw, 2, 42, 31000, TurnResult::Threw, 2, true, 42},
    {"the holder's forced change passes the turn", TurnAction::ForcedChange, 2, 0, 32000, TurnResult::Changed,
     1, false, 42},
    {"and its sender cannot force it back", TurnAction::ForcedChange, 2, 0, 33000, TurnResult::Kept, 1, false,
     42},
    {"the holder's forced change passes even with nothing thrown", TurnAction::ForcedChange, 1, 0, 34000,
     TurnResult::Changed, 2, false, 42},
    {"a turn that sat still past the threshold is taken by the other seat", TurnAction::ForcedChange, 1, 0,
     44001, TurnResult::Changed, 1, false, 42},
    {"a forced change clears the throw", TurnAction::Change, 1, 0, 44100, TurnResult::Unchanged, 1, false,
     42},
};

// Runs the whole table on one room of store.
inline void ExpectTurnRule(server::game::TurnStore& store, const std::string& room) {
    for (const auto& c : kTurnRuleCases) {
        const auto step = store.Apply(room, c.action, c.player, c.drawn, {c.atMs, kTakeAfterMs});
        ASSERT_TRUE(step) << c.what;
        EXPECT_EQ(step->result, c.result) << c.what;
        EXPECT_EQ(step->state.holder, c.holder) << c.what;
        EXPECT_EQ(step->state.thrown, c.thrown) << c.what;
        EXPECT_EQ(step->state.lastNumber, c.last) << c.what;
    }
}

// Watches the answers one room gives and fails when a seat sees two numbers
// for one turn: a throw answer must repeat the number of the seat's last one
// unless the turn moved since; and a seat draws again only after the other
// seat drew, or the other seat itself handed the turn over.
class TurnWatch {
  public:
    explicit TurnWatch(std::string label) : label_(std::move(label)) {}

    void Threw(int seat, int number) {
        Seat& s = seats_[seat - 1];
        if (s.number && !s.movedSince) {
            EXPECT_EQ(number, *s.number) << label_ << ": seat " << seat << " saw two numbers for one turn";
            return;
        }
        if (s.number) {
            EXPECT_TRUE(s.handedOver)
                << label_ << ": seat " << seat << " drew " << number << " after " << *s.number
                << " without the other seat drawing or handing it the turn";
        }
        s.number = number;
        s.movedSince = false;
        s.handedOver = false;
        seats_[2 - seat].handedOver = true; // the other seat may draw again
    }
    // sender's request moved the turn to holder.
    void Moved(int sender, int holder) {
        for (auto& s : seats_)
            s.movedSince = true;
        if (sender != holder) seats_[holder - 1].handedOver = true;
    }

  private:
    struct Seat {
        std::optional<int> number; // of its last throw answer
        bool movedSince = false;   // the turn moved since that answer
        bool handedOver = false;   // the other seat drew, or gave it the turn, since it drew
    };
    std::string label_;
    Seat seats_[2];
};

// A request sequence for one room: each step is a seat's request after a pause.
struct TurnStepAsk {
    int seat;
    TurnAction action;
    std::int64_t afterMs; // time since the step before
};
struct TurnSequence {
    const char* what;
    std::vector<TurnStepAsk> steps;
};

inline const std::vector<TurnSequence>& TurnSequences() {
    static const std::vector<TurnSequence> kSequences = {
        {"one seat throws, forces twice and throws again",
         {{1, TurnAction::Throw, 0},
          {1, TurnAction::ForcedChange, 100},
          {1, TurnAction::ForcedChange, 100},
          {1, TurnAction::Throw, 100},
          {1, TurnAction::Throw, 100}}},
        {"the holder throws, passes by force, leaves it sitting and takes it back",
         {{1, TurnAction::Throw, 0},
          {1, TurnAction::ForcedChange, 100},
          {1, TurnAction::ForcedChange, kTakeAfterMs + 500},
          {1, TurnAction::Throw, 100}}},
        {"the other seat forces and throws",
         {{2, TurnAction::ForcedChange, 0}, {2, TurnAction::Throw, 100}, {1, TurnAction::Throw, 100}}},
        {"both seats play turns, each asking again",
         {{1, TurnAction::Throw, 0},
          {1, TurnAction::Throw, 100},
          {2, TurnAction::Change, 100},
          {2, TurnAction::Throw, 100},
          {2, TurnAction::Throw, 100},
          {1, TurnAction::Change, 100},
          {1, TurnAction::Throw, 100}}},
        {"interleaved forced changes from both seats",
         {{1, TurnAction::Throw, 0},
          {2, TurnAction::ForcedChange, 50},
          {1, TurnAction::ForcedChange, 50},
          {1, TurnAction::ForcedChange, 50},
          {2, TurnAction::Throw, 50},
          {1, TurnAction::Throw, 50},
          {2, TurnAction::ForcedChange, 50},
          {1, TurnAction::Throw, 50},
          {2, TurnAction::Throw, 50}}},
        {"a thrower whose change was lost: the other seat takes the turn once it sat",
         {{1, TurnAction::Throw, 0},
          {2, TurnAction::ForcedChange, kTakeAfterMs + 500},
          {2, TurnAction::Throw, 100},
          {1, TurnAction::Change, 100},
          {1, TurnAction::Throw, 100}}},
    };
    return kSequences;
}

// What one request answered: the result as the endpoint tells it (a throw
// answer carries the number; a change answer, whether the turn moved).
struct TurnAnswer {
    bool served = false; // false: refused (a throw out of turn)
    bool moved = false;
    int holder = 0;
    int number = -1; // of a throw answer
};

// Runs every sequence, one room each, through ask (which applies a step at a
// time of its own making) and watches the answers.
inline void ExpectNoSecondNumber(
    const std::function<TurnAnswer(const std::string& room, const TurnStepAsk& step, std::int64_t atMs)>& ask,
    const std::string& roomPrefix) {
    int index = 0;
    for (const auto& sequence : TurnSequences()) {
        const std::string room = roomPrefix + std::to_string(++index);
        TurnWatch watch(sequence.what);
        std::int64_t at = 1000;
        for (const auto& step : sequence.steps) {
            at += step.afterMs;
            const TurnAnswer a = ask(room, step, at);
            if (!a.served) continue;
            if (step.action == TurnAction::Throw)
                watch.Threw(step.seat, a.number);
            else if (a.moved)
                watch.Moved(step.seat, a.holder);
        }
    }
}

// The same through a store, with a distinct number for every draw (a second
// draw in one turn can never pass for the first).
inline void ExpectNoSecondNumber(server::game::TurnStore& store, const std::string& roomPrefix) {
    int draws = 0;
    ExpectNoSecondNumber(
        [&](const std::string& room, const TurnStepAsk& step, std::int64_t atMs) {
            const auto s = store.Apply(room, step.action, step.seat, ++draws, {atMs, kTakeAfterMs});
            EXPECT_TRUE(s);
            TurnAnswer a;
            if (!s || s->result == TurnResult::NotHolder) return a;
            a.served = true;
            a.moved = s->result == TurnResult::Changed;
            a.holder = s->state.holder;
            a.number = s->state.lastNumber;
            return a;
        },
        roomPrefix);
}

} // namespace velkoda::testing
