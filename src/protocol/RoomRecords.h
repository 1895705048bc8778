#pragma once
// The records the phones write under "RoomCode" / room code and "Status" /
// room code. Plain data; their JSON texts come from RecordJson.h, keys in field
// order, no blanks. Every record under "RoomCode" travels as an Encryptor
// whose EncString is the envelope of one of the others.
#include "protocol/TimeText.h"

#include <string>

namespace velkoda::online {

struct Encryptor {
    std::string EncString;
};

// Opening record: the creator's profile text.
struct N1Class {
    std::string n1;
};

// Joining record: the joiner's profile text; replaces the opening record.
struct N2Class {
    std::string n2;
};

// Symbol choice record: symbol number (from 1), ",", time text.
struct DataHandler {
    std::string ss;
};

// Throw record: the thrower the game server named, its throw number, and a
// draw from 0..4999 that only makes successive throw records differ.
struct DataSender {
    int CurrentTurn = 0;
    int NumbeToSend = 0;
    int Random = 0;
};

// Turn record: the holder from now on; randomo is 10000 for a forced change,
// 0 when the game server kept the turn, else a draw from 0..4999.
struct Loader {
    int CurrentTurn = 0;
    int randomo = 0;
};

// Room status record: both players' last presence time texts.
struct Status {
    std::string p1;
    std::string p2;
};

// A fresh room status record: both presence times are now.
inline Status NewStatus(TimePoint now) {
    const std::string t = TimeText::Format(now);
    return {t, t};
}

inline constexpr int kForcedTurnChange = 10000;

} // namespace velkoda::online
