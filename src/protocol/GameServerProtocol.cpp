/*
 * Builds the request texts for the game server and takes its replies apart. Requests are numbered
 * fields joined by commas, and GameServerFormBody puts an envelope into a form body. On the way
 * back CutReply takes the marked part out of the response body; the parsers work on opened text,
 * where SplitReply parts the JSON object from the stamp after it. A reply without the expected
 * shape gives nullopt, while a missing number inside the JSON reads as 0.
 */
#include "protocol/GameServerProtocol.h"

#include "protocol/FlatJson.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace velkoda::online {

namespace {
bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

bool IsDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}
} // namespace

// Room "AB12" and player 1 give "1:AB12,2:1". The two turn change requests extend this text, so a
// change here changes them too.
std::string ThrowRequestText(std::string_view roomCode, int player) {
    return "1:" + std::string(roomCode) + ",2:" + std::to_string(player);
}

std::string TurnChangeRequestText(std::string_view roomCode, int player) {
    return ThrowRequestText(roomCode, player) + ",3:1";
}

std::string ForcedTurnChangeRequestText(std::string_view roomCode, int player) {
    return ThrowRequestText(roomCode, player) + ",4:1";
}

std::string VersionQueryText(int nonce) {
    return "1:v" + std::to_string(nonce) + ",2:0";
}

std::string RoomListText(std::string_view subject) {
    return "1:" + std::string(subject) + ",2:0";
}

// Keeps the items made of digits alone and puts "r" before each: "12,x,7" gives "r12,r7". An empty
// list is a single empty item, which is dropped, so the subject is empty.
std::string RoomListSubject(std::string_view list) {
    std::vector<std::string_view> items;
    std::size_t start = 0;
    for (;;) {
        const auto comma = list.find(',', start);
        items.push_back(
            list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    std::string subject;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!IsDigits(items[i])) continue;
        subject += "r";
        subject += items[i];
        if (i + 1 < items.size()) subject += ",";
    }
    return subject;
}

// Base64 text can hold "+", "/" and "=", which have meanings of their own in a form body; "+"
// would be read as a space. It is byte 0x2B and becomes "%2B".
std::string FormUrlEncode(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size() * 3);
    for (char ch : value) {
        // Bytes above 0x7F may be negative as plain char and would then index outside kHex.
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::string GameServerFormBody(std::string_view envelope) {
    return std::string(kGameServerField) + "=" + FormUrlEncode(envelope);
}

// Gives the text between the first two "~": "x~abc~y" gives "abc". Without a second one,
// everything after the first is taken.
std::optional<std::string> CutReply(std::string_view body) {
    const auto first = body.find('~');
    if (first == std::string_view::npos) return std::nullopt;
    const auto rest = body.substr(first + 1);
    return std::string(rest.substr(0, rest.find('~')));
}

// Marks the comma after a closing brace with "@" and cuts there, since commas inside the object
// must not split it. {"Turn":1,"number":4},55 gives the object as the JSON and "55" as the stamp.
std::optional<ReplyPieces> SplitReply(std::string_view opened) {
    std::string marked;
    marked.reserve(opened.size());
    for (std::size_t i = 0; i < opened.size(); ++i) {
        marked += opened[i];
        if (opened[i] == '}' && i + 1 < opened.size() && opened[i + 1] == ',') {
            marked += '@';
            ++i;
        }
    }
    const auto at = marked.find('@');
    if (at == std::string::npos) return std::nullopt;
    const auto rest = std::string_view(marked).substr(at + 1);
    return ReplyPieces{marked.substr(0, at), std::string(rest.substr(0, rest.find('@')))};
}

std::optional<ThrowReply> ParseThrowReply(std::string_view opened) {
    // An opened text without this word, such as the "100" of a failed Open, is turned away before
    // any parsing.
    if (!Contains(opened, "version")) return std::nullopt;
    const auto pieces = SplitReply(opened);
    if (!pieces) return std::nullopt;
    const auto json = FlatJson::Parse(pieces->json);
    if (!json) return std::nullopt;
    return ThrowReply{json->GetInt("Turn"), json->GetInt("number"), pieces->stamp};
}

std::optional<TurnChangeReply> ParseTurnChangeReply(std::string_view opened) {
    const bool changed = Contains(opened, "ChangedTurn");
    if (!changed && !Contains(opened, "version")) return std::nullopt;
    const auto pieces = SplitReply(opened);
    if (!pieces) return std::nullopt;
    const auto json = FlatJson::Parse(pieces->json);
    if (!json) return std::nullopt;
    TurnChangeReply r;
    r.changed = changed;
    r.stamp = pieces->stamp;
    // One kind of reply fills newHolder, the other holder and lastNumber; callers must look at
    // `changed` before reading them.
    if (changed) {
        r.newHolder = json->GetInt("ChangedTurn");
    } else {
        r.holder = json->GetInt("Turn");
        r.lastNumber = json->GetInt("number");
    }
    return r;
}

// Reads the value of the first field: "1: 1.25 ,2:0" is cut at the comma, then after the colon,
// and trimmed to 1.25. A second colon would end the number.
std::optional<double> ParseVersionReply(std::string_view opened) {
    const auto piece = opened.substr(0, opened.find(','));
    const auto colon = piece.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    auto number = piece.substr(colon + 1);
    number = number.substr(0, number.find(':'));
    while (!number.empty() && number.front() == ' ')
        number.remove_prefix(1);
    while (!number.empty() && number.back() == ' ')
        number.remove_suffix(1);
    if (number.empty()) return std::nullopt;
    double v = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), v);
    // The whole text must be a number, so "1.2a" is refused. from_chars also accepts "inf" and
    // "nan", which the finite check turns away.
    if (ec != std::errc{} || end != number.data() + number.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Gives 2 only when the server's version is higher: 1.3 against 1.2 gives 2, while equal versions
// or a newer app give 1.
int VersionOutcome(double serverVersion, double appVersion) {
    return serverVersion > appVersion ? 2 : 1;
}

} // namespace velkoda::online
