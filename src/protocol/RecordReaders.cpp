/*
 * Turns delivered room records into plain values for the listeners. OpenRecord takes off the
 * sealed wrapper and hands on the inner text, or the failure text; the Read and Is functions then
 * sort that text, so they expect opened text and not the delivered JSON. WrapRecord goes the other
 * way for writers. No state is kept between calls.
 */
#include "protocol/RecordReaders.h"

#include "protocol/FlatJson.h"
#include "protocol/RecordJson.h"
#include "protocol/RoomRecords.h"

namespace velkoda::online {

namespace {
bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}
} // namespace

std::string OpenRecord(const Envelope& envelope, std::string_view deliveredJson) {
    const auto json = FlatJson::Parse(deliveredJson);
    if (!json) return std::string(Envelope::kFailure);
    const auto enc = json->GetString("EncString");
    if (!enc) return envelope.Open(std::nullopt);
    return envelope.Open(*enc);
}

std::string WrapRecord(const Envelope& envelope, std::string_view plainJson) {
    return ToJson(SealedRecord{envelope.Seal(plainJson)});
}

// "3,12/20/2024 2:05:07 PM" gives "3" and the time; a third piece would be dropped, and "3," gives
// an empty time text, not an empty result.
std::optional<SymbolChoice> SplitSymbolChoice(std::string_view ss) {
    const auto first = ss.find(',');
    if (first == std::string_view::npos) return std::nullopt;
    const auto rest = ss.substr(first + 1);
    return SymbolChoice{std::string(ss.substr(0, first)), std::string(rest.substr(0, rest.find(',')))};
}

OnlineRecord ReadOnlineRecord(bool hasChildren, std::string_view opened) {
    OnlineRecord r;
    if (!hasChildren) {
        r.kind = OnlineRecordKind::RoomGone;
        return r;
    }
    if (opened == Envelope::kFailure) return r;

    // From here on the kind is set only after the text has parsed, so a broken record leaves as
    // Ignored.
    if (Contains(opened, "\"ss\"")) {
        const auto json = FlatJson::Parse(opened);
        if (!json) return r;
        r.kind = OnlineRecordKind::SymbolChoice;
        if (const auto ss = json->GetString("ss")) r.choice = SplitSymbolChoice(*ss);
        return r;
    }
    // Tested before the turn because a throw record holds "CurrentTurn" as well.
    if (Contains(opened, "NumbeToSend")) {
        const auto json = FlatJson::Parse(opened);
        if (!json) return r;
        r.kind = OnlineRecordKind::Throw;
        r.player = json->GetInt("CurrentTurn");
        r.throwNumber = json->GetInt("NumbeToSend");
        return r;
    }
    if (Contains(opened, "CurrentTurn")) {
        const bool hasV = Contains(opened, "\"v\"");
        // "CurrentTurn" alone is not enough: a turn needs a number under "v" or "randomo" to tell
        // a forced change, so without either the record is ignored.
        if (!hasV && !Contains(opened, "randomo")) return r;
        const auto json = FlatJson::Parse(opened);
        if (!json) return r;
        r.kind = OnlineRecordKind::Turn;
        r.player = json->GetInt("CurrentTurn");
        r.turnValue = json->GetInt(hasV ? "v" : "randomo");
        r.forced = r.turnValue == kForcedTurnChange;
        return r;
    }
    return r;
}

bool IsJoiningRecord(std::string_view opened) {
    // The key, not the text: a name such as "Ann2" holds "n2" too.
    if (opened == Envelope::kFailure) return false;
    const auto json = FlatJson::Parse(opened);
    return json && json->GetString("n2").has_value();
}

bool IsRoomStatusRecord(bool hasChildren, std::string_view opened) {
    return hasChildren && opened != Envelope::kFailure && (Contains(opened, "p1") || Contains(opened, "p2"));
}

} // namespace velkoda::online
