#pragma once
// How readers tell the room records apart. No record carries a kind tag: each
// listener tests the opened text for fixed substrings in a fixed order and
// stops at the first that matches. One function per listener.
#include "protocol/Envelope.h"

#include <optional>
#include <string>
#include <string_view>

namespace velkoda::online {

// Open a delivered record: read its "EncString" and open the envelope. "100"
// when the value is not a JSON object with a text "EncString" (plain JSON
// records among them) or the envelope does not open.
std::string OpenRecord(const Envelope& envelope, std::string_view deliveredJson);

// The raw JSON to write for a plain record text: {"EncString":"<envelope>"}.
std::string WrapRecord(const Envelope& envelope, std::string_view plainJson);

// The two pieces of a symbol choice's "ss": symbol number text and time text.
struct SymbolChoice {
    std::string symbol;
    std::string timeText;
};

// "ss" split at every ",": the first two pieces; empty with fewer than two.
std::optional<SymbolChoice> SplitSymbolChoice(std::string_view ss);

enum class OnlineRecordKind {
    RoomGone,     // the snapshot has no children
    Ignored,      // "100", a record of another listener, or nothing usable
    SymbolChoice, // contains "\"ss\""
    Throw,        // contains "NumbeToSend"
    Turn,         // contains "CurrentTurn" and "\"v\"" or "randomo"
};

struct OnlineRecord {
    OnlineRecordKind kind = OnlineRecordKind::Ignored;
    std::optional<SymbolChoice> choice; // SymbolChoice: empty when "ss" has no ","
    int player = 0;                     // Throw, Turn
    int throwNumber = 0;                // Throw
    int turnValue = 0;                  // Turn: "v" when present, else "randomo"
    bool forced = false;                // Turn: the value is exactly 10000
};

// The online table's listener on the room record, in its order: no children,
// "100", symbol choice, throw, turn, anything else. A kind whose text is not a
// JSON object is Ignored.
OnlineRecord ReadOnlineRecord(bool hasChildren, std::string_view opened);

// The menu listeners: an opened JSON object with a text "n2" is the joining record.
bool IsJoiningRecord(std::string_view opened);

// The status listener: a snapshot with children whose opened text contains
// "p1" or "p2" is a room status record.
bool IsRoomStatusRecord(bool hasChildren, std::string_view opened);

} // namespace velkoda::online
