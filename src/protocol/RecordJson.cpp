/*
 * Builds the JSON text of each room record by joining keys and values by hand. Keys and texts go
 * through JsonQuote, numbers through std::to_string. Key order and spelling are part of the
 * format, because the readers look for some keys as plain substrings.
 */
#include "protocol/RecordJson.h"

#include <cstdio>

namespace velkoda::online {

namespace {
std::string Key(std::string_view name) {
    return JsonQuote(name) + ":";
}
} // namespace

std::string JsonQuote(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
                out += buf;
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

std::string ToJson(const SealedRecord& r) {
    return "{" + Key("EncString") + JsonQuote(r.sealed) + "}";
}
std::string ToJson(const OpeningRecord& r) {
    return "{" + Key("n1") + JsonQuote(r.creatorProfile) + "}";
}
std::string ToJson(const JoiningRecord& r) {
    return "{" + Key("n2") + JsonQuote(r.joinerProfile) + "}";
}
std::string ToJson(const SymbolChoiceRecord& r) {
    return "{" + Key("ss") + JsonQuote(r.symbolAndTime) + "}";
}

// Thrower 2, throw 7 and draw 431 give {"CurrentTurn":2,"NumbeToSend":7,"Random":431}.
// ReadOnlineRecord knows a throw by "NumbeToSend", so the spelling must stay.
std::string ToJson(const ThrowRecord& r) {
    return "{" + Key("CurrentTurn") + std::to_string(r.thrower) + "," + Key("NumbeToSend") +
           std::to_string(r.throwNumber) + "," + Key("Random") + std::to_string(r.nonce) + "}";
}

std::string ToJson(const TurnRecord& r) {
    return "{" + Key("CurrentTurn") + std::to_string(r.holder) + "," + Key("randomo") +
           std::to_string(r.nonce) + "}";
}

std::string ToJson(const RoomStatusRecord& r) {
    return "{" + Key("p1") + JsonQuote(r.player1Seen) + "," + Key("p2") + JsonQuote(r.player2Seen) + "}";
}

} // namespace velkoda::online
