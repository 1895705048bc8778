#pragma once
// The records the phones write under "RoomCode" / room code and "Status" /
// room code. Plain data; their JSON texts come from RecordJson.h, keys in field
// order, no blanks. Every record under "RoomCode" travels as a SealedRecord
// whose "EncString" is the envelope of one of the others.
#include "protocol/TimeText.h"

#include <string>

namespace velkoda::online {

struct SealedRecord {
    std::string sealed;
};

// Opening record: the creator's profile text.
struct OpeningRecord {
    std::string creatorProfile;
};

// Joining record: the joiner's profile text; replaces the opening record.
struct JoiningRecord {
    std::string joinerProfile;
};

// Symbol choice record: symbol number (from 1), ",", time text.
struct SymbolChoiceRecord {
    std::string symbolAndTime;
};

// Throw record: the thrower the game server named, its throw number, and a
// draw from 0..4999 that only makes successive throw records differ.
struct ThrowRecord {
    int thrower = 0;
    int throwNumber = 0;
    int nonce = 0;
};

// Turn record: the holder from now on; its number ("randomo") is 10000 for a forced change,
// 0 when the game server kept the turn, else a draw from 0..4999.
struct TurnRecord {
    int holder = 0;
    int nonce = 0;
};

// Room status record: both players' last presence time texts.
struct RoomStatusRecord {
    std::string player1Seen;
    std::string player2Seen;
};

// A fresh room status record: both presence times are now.
inline RoomStatusRecord NewStatus(TimePoint now) {
    const std::string t = TimeText::Format(now);
    return {t, t};
}

inline constexpr int kForcedTurnChange = 10000;

} // namespace velkoda::online
