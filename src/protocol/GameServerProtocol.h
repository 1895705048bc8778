#pragma once
// What the game sends to and reads from the game server, as pure functions.
//
// Request: HTTP POST, form body with one field "gsko68gju" holding the
// envelope of a request text; request texts are "key:value" pairs joined by ",".
// Reply: the body; only the text between the first and second "~" is used, and
// it is an envelope. Throw and turn change replies open to a flat JSON object,
// ",", and the server's UTC "HH:mm-dd".
#include <optional>
#include <string>
#include <string_view>

namespace velkoda::online {

inline constexpr std::string_view kGameServerField = "gsko68gju";
inline constexpr std::string_view kGameServerPath = "/Velkoda/default.php";

// "1:<room>,2:<player>"
std::string ThrowRequestText(std::string_view roomCode, int player);
// the throw text + ",3:1"
std::string TurnChangeRequestText(std::string_view roomCode, int player);
// the throw text + ",4:1"
std::string ForcedTurnChangeRequestText(std::string_view roomCode, int player);
// "1:v<nonce>,2:0"; the version check draws nonce from 100..99999
std::string VersionQueryText(int nonce);
// "1:<subject>,2:0"; the subject comes from RoomListSubject or is "r<code>"
std::string RoomListText(std::string_view subject);

// The subject for a room-code list file that contains a comma: every item that
// is not empty and all digits becomes "r" + item, followed by "," unless it is
// the last item of the list (so a skipped last item leaves a trailing comma).
std::string RoomListSubject(std::string_view roomCodeList);

// Percent-encoding for a form value: letters, digits and "-._~" stay, every
// other byte becomes %XX, so Base64's "+", "/" and "=" arrive intact.
std::string FormUrlEncode(std::string_view value);

// "gsko68gju=<envelope, percent-encoded>"
std::string GameServerFormBody(std::string_view envelope);

// The text between the first and the second "~" (or the end); empty when the
// body has no "~" at all (the server's "no data").
std::optional<std::string> CutReply(std::string_view body);

// Every "}," becomes "}@", then the text is split at "@": the JSON piece and
// the time stamp piece. Empty with fewer than two pieces.
struct ReplyPieces {
    std::string json;
    std::string stamp;
};
std::optional<ReplyPieces> SplitReply(std::string_view opened);

// A throw reply: must contain "version" and a time stamp; "Turn" and "number"
// read as 0 when missing.
struct ThrowReply {
    int thrower = 0;
    int throwNumber = 0;
    std::string stamp;
};
std::optional<ThrowReply> ParseThrowReply(std::string_view opened);

// A turn change reply: "ChangedTurn" when the turn passed; otherwise, with
// "version", the unchanged holder "Turn" and the last "number".
struct TurnChangeReply {
    bool changed = false;
    int newHolder = 0;  // when changed
    int holder = 0;     // when not changed
    int lastNumber = 0; // when not changed
    std::string stamp;
};
std::optional<TurnChangeReply> ParseTurnChangeReply(std::string_view opened);

// The version reply: up to the first ",", the part between the first ":" and
// the next ":" (or the end), as a decimal number.
std::optional<double> ParseVersionReply(std::string_view opened);

// The version check's outcome: 2 when the server's version is greater than
// the app's, else 1.
int VersionOutcome(double serverVersion, double appVersion);

} // namespace velkoda::online
