/*
 * Answers game requests over HTTP: the form field is opened as an envelope, the text inside is
 * parsed, the token becomes a user id, and the request then leads to a turn step, a version answer
 * or the clearing of finished rooms. Turn state lives in the stores, so what changes here between
 * requests is only the random generator, guarded by its mutex, and the refusal counters. Good
 * answers leave through Sealed, bad ones through Refuse. Answer relies on the checks made in
 * Handle, so whoever calls it directly must have checked the user first.
 */
#include "server/game/GameEndpoint.h"

#include "protocol/GameServerProtocol.h"
#include "protocol/RecordJson.h"
#include "server/core/Log.h"

#include <algorithm>
#include <cctype>

namespace velkoda::server::game {

namespace {

// The reason goes to the log only. The client sees one fixed text per status:
// were "cannot open the envelope" and "opened, but not a request" told apart,
// the answers would be a padding oracle that decrypts captured envelopes.
HttpResponse Refused(int status, const std::string& remote, const std::string& why) {
    Log(LogLevel::Warning,
        "game request from " + (remote.empty() ? std::string("?") : remote) + " refused: " + why);
    const char* text = status == 401   ? "refused: sign in\n"
                       : status == 403 ? "refused: not seated in this room\n"
                       : status == 409 ? "refused: not your turn\n"
                       : status == 503 ? "refused: busy\n"
                                       : "refused\n";
    return HttpResponse::Text(status, text);
}

// The -1 marks a character that is no hex digit; FormDecode tests for it before it computes with
// the value.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Works in one pass and does not decode its own output: "%2541" becomes "%41", not "A".
std::string FormDecode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
            // For "%7E" this is 7 * 16 + 14 = 126, the byte "~". The bounds test asks for two
            // characters after the "%", so a cut "%7" at the end is copied unchanged.
            out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i]; // a stray "%" stays as it is
        }
    }
    return out;
}

// "Bearer <token>" (the scheme in any case); empty when the header is anything else.
std::optional<std::string> BearerToken(std::string_view header) {
    constexpr std::string_view kScheme = "bearer ";
    // A header with the scheme alone holds no token. The test also keeps the loop below inside the
    // header.
    if (header.size() <= kScheme.size()) return std::nullopt;
    // The cast is needed because tolower is undefined for a negative char, which a byte above 127
    // can be.
    for (std::size_t i = 0; i < kScheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(header[i])) != kScheme[i]) return std::nullopt;
    auto token = header.substr(kScheme.size());
    while (!token.empty() && token.front() == ' ')
        token.remove_prefix(1);
    while (!token.empty() && token.back() == ' ')
        token.remove_suffix(1);
    if (token.empty()) return std::nullopt;
    return std::string(token);
}

// Requests of these kinds go on without a user even when their token is refused; the turn requests
// do not.
bool IsLobby(GameRequestKind kind) {
    return kind == GameRequestKind::VersionQuery || kind == GameRequestKind::RoomList;
}

} // namespace

// The labels are the ones Refuse can pass to Add, so the two lists have to change together.
std::shared_ptr<Counters> GameEndpoint::NewRefusalCounters() {
    return std::make_shared<Counters>("velkoda_game_refused_total", "Game requests refused, by reason.",
                                      std::initializer_list<std::string_view>{
                                          "malformed", "sign_in", "not_seated", "not_your_turn", "busy"});
}

GameEndpoint::GameEndpoint(const GameSettings& settings, std::shared_ptr<TurnStore> store, PlayerCheck check,
                           ClockSource clock, std::shared_ptr<Counters> refusals)
    : envelope_(settings.password), latestVersion_(settings.latestVersion),
      allowUnsigned_(settings.allowUnsigned), takeTurnAfter_(settings.takeTurnAfter),
      store_(std::move(store)), check_(std::move(check)), clock_(std::move(clock)),
      refusals_(refusals ? std::move(refusals) : NewRefusalCounters()), rng_(std::random_device{}()) {}

// The counter label follows from the status, so a status other than 401, 403, 409 and 503 counts
// as malformed.
HttpResponse GameEndpoint::Refuse(int status, const std::string& remote, const std::string& why) const {
    refusals_->Add(status == 401   ? "sign_in"
                   : status == 403 ? "not_seated"
                   : status == 409 ? "not_your_turn"
                   : status == 503 ? "busy"
                                   : "malformed");
    return Refused(status, remote, why);
}

// Splits at "&" and at the first "=" before decoding, so an escaped "%26" or "%3D" stays inside
// its value. "a=1&&b=x=y&c" gives a with "1", b with "x=y" and c with an empty value. Repeated
// names are kept in order.
std::vector<std::pair<std::string, std::string>> GameEndpoint::ParseForm(std::string_view body) {
    std::vector<std::pair<std::string, std::string>> fields;
    std::size_t start = 0;
    // After a trailing "&" start equals the size; substr still accepts that position and gives an
    // empty item, which is skipped.
    while (start <= body.size()) {
        const auto amp = body.find('&', start);
        const auto item =
            body.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
        if (!item.empty()) {
            const auto eq = item.find('=');
            if (eq == std::string_view::npos)
                fields.emplace_back(FormDecode(item), "");
            else
                fields.emplace_back(FormDecode(item.substr(0, eq)), FormDecode(item.substr(eq + 1)));
        }
        if (amp == std::string_view::npos) break;
        start = amp + 1;
    }
    return fields;
}

HttpResponse GameEndpoint::Handle(const HttpRequest& request) {
    const std::string& remote = request.remote;
    // The first field of this name wins. A missing field is refused here, while an empty one goes
    // on to the envelope.
    const std::optional<std::string> field = [&]() -> std::optional<std::string> {
        for (auto& [name, value] : ParseForm(request.body))
            if (name == online::kGameServerField) return value;
        return std::nullopt;
    }();
    if (!field) return Refuse(400, remote, "no form field \"gsko68gju\"");
    const std::string opened = envelope_.Open(*field);
    // Open signals failure by returning the text kFailure, so this test has to come before
    // parsing.
    if (opened == online::Envelope::kFailure)
        return Refuse(400, remote,
                      "field is not an envelope of this server (bad Base64, cut, or another password)");
    const GameRequest game = ParseGameRequest(opened);
    if (game.kind == GameRequestKind::Malformed) return Refuse(400, remote, "unknown request: " + game.error);

    // The version check runs before sign-in: a lobby request may come
    // unsigned, or with a token that expired while the game was closed.
    const bool lobby = IsLobby(game.kind);
    // Reaches Answer empty for a request let in unsigned and for a lobby request whose token was
    // refused.
    std::optional<std::string> uid;
    const std::string_view authorization = request.Header("Authorization");
    // A header that is present is judged even when allow_unsigned is set: a turn request with a
    // bad token gets 401 and is not treated as unsigned.
    if (!authorization.empty()) {
        // Usable is asked before uidOf is called, because calling an empty std::function throws.
        std::string why;
        if (const auto token = BearerToken(authorization); !token)
            why = "Authorization is not \"Bearer <token>\"";
        else if (!check_.Usable())
            why = "this server cannot check ID tokens";
        else
            uid = check_.uidOf(*token, why);
        if (!uid && !lobby) return Refuse(401, remote, "ID token refused: " + why);
    } else if (!lobby && !allowUnsigned_) {
        return Refuse(401, remote, "request without an ID token ([game] allow_unsigned lets old games in)");
    }
    return Answer(game, remote, uid);
}

HttpResponse GameEndpoint::Answer(const GameRequest& request, const std::string& remote,
                                  const std::optional<std::string>& uid) {
    switch (request.kind) {
    case GameRequestKind::Throw:
    case GameRequestKind::TurnChange:
    case GameRequestKind::ForcedTurnChange:
        return Turn(request, remote, uid);
    case GameRequestKind::VersionQuery:
        return Version();
    case GameRequestKind::RoomList:
        return ForgetRooms(request, uid);
    case GameRequestKind::Malformed:
        // Handle has already refused this kind; it is answered here too because Answer is public.
        break;
    }
    return Refuse(400, remote, "unknown request: " + request.error);
}

// Finds the player in one of three ways. With seatedTurns set, a signed request has its seat
// checked and its step applied in one call; without it, the seats are read first and the store is
// asked afterwards; an unsigned request uses the number in its text. Only the first way fills
// step, which tells the code below whether the store must still be asked.
HttpResponse GameEndpoint::Turn(const GameRequest& request, const std::string& remote,
                                const std::optional<std::string>& uid) {
    const std::string& room = request.room;
    const TurnAction action = request.kind == GameRequestKind::Throw        ? TurnAction::Throw
                              : request.kind == GameRequestKind::TurnChange ? TurnAction::Change
                                                                            : TurnAction::ForcedChange;
    // Drawn before the rule is applied, since the store needs the number in hand for its single
    // step. A refused or repeated throw discards it, and the answer uses lastNumber instead.
    const int drawn = action == TurnAction::Throw ? Draw() : 0;
    const TurnTime time{std::chrono::duration_cast<std::chrono::milliseconds>(
                            (clock_ ? clock_() : TimeText::SystemNow()).time_since_epoch())
                            .count(),
                        takeTurnAfter_.count()};
    int player = request.player;
    std::optional<TurnStep> step;
    if (uid && check_.seatedTurns) {
        const auto outcome = check_.seatedTurns->ApplySeated(room, *uid, action, drawn, time);
        if (!outcome) return Refuse(503, remote, "room " + room + ": the turn store cannot be reached");
        player = outcome->player;
        // Seat 0 means nothing was applied, so step stays empty and the 403 below ends the
        // request.
        if (player != 0) step = outcome->step;
    } else if (uid) {
        // A missing directory and an unreachable one both give 503. An empty list is a real
        // answer: nobody is seated, player stays 0 and the user gets 403.
        const auto seats = check_.seats ? check_.seats->Seats(room) : std::nullopt;
        if (!seats) return Refuse(503, remote, "room " + room + ": the seats cannot be read now");
        player = 0;
        // Index 0 is player 1 and index 1 is player 2; members after the second get no seat.
        for (std::size_t i = 0; i < seats->size() && i < 2; ++i)
            if ((*seats)[i] == *uid) player = static_cast<int>(i) + 1;
    }
    // Must come before store_->Apply: the rule does not look at the player for a plain change, so
    // an unseated user would otherwise pass the room's turn.
    if (uid && player == 0) return Refuse(403, remote, "user " + *uid + " is not seated in room " + room);
    if (uid && player != request.player)
        Log(LogLevel::Info, "room " + room + ": user " + *uid + " sent player " +
                                std::to_string(request.player) + " but sits in seat " +
                                std::to_string(player) + "; the seat counts");
    if (!step) {
        step = store_->Apply(room, action, player, drawn, time);
        if (!step) return Refuse(503, remote, "room " + room + ": the turn store cannot be reached");
    }

    using Result = TurnStep::Result;
    // This is the state after the step, so holder already names the next player when the turn has
    // passed.
    const RoomTurnState& now = step->state;
    switch (step->result) {
    case Result::NotHolder:
        return Refuse(409, remote,
                      "room " + room + ": player " + std::to_string(player) + " asked to throw, player " +
                          std::to_string(now.holder) + " holds the throw");
    case Result::Changed:
        Log(LogLevel::Debug, "room " + room + ": turn passes to player " + std::to_string(now.holder) +
                                 (action == TurnAction::ForcedChange ? " (forced)" : ""));
        return Sealed("{\"ChangedTurn\":" + std::to_string(now.holder) + "}," + Stamp());
    case Result::Threw:
        Log(LogLevel::Debug, "room " + room + ": player " + std::to_string(player) + " threw " +
                                 std::to_string(now.lastNumber));
        break;
    case Result::Repeated:
        Log(LogLevel::Info, "room " + room + ": player " + std::to_string(player) +
                                " asked to throw again this turn; same number");
        break;
    case Result::Kept:
        Log(LogLevel::Info, "room " + room + ": player " + std::to_string(player) +
                                " asked to take the turn by force; player " + std::to_string(now.holder) +
                                " keeps it (it moved too recently, or the asker drew the last number)");
        break;
    case Result::Unchanged:
        break;
    }
    // A throw, a repeated throw, a change with nothing thrown since or a
    // forced change that did not take the turn: the holder as it stands and
    // the last number.
    return Sealed("{\"version\":" + online::JsonQuote(latestVersion_) +
                  ",\"Turn\":" + std::to_string(now.holder) +
                  ",\"number\":" + std::to_string(now.lastNumber) + "}," + Stamp());
}

HttpResponse GameEndpoint::ForgetRooms(const GameRequest& request, const std::optional<std::string>& uid) {
    // Only rooms that are over (their room record is gone, so nobody is
    // seated) are forgotten: a live room's turn, with the number it drew,
    // stays whoever names it. Without a seat directory nothing tells a room
    // that is over, and nothing is forgotten.
    std::size_t forgotten = 0;
    for (const auto& room : request.rooms) {
        // A room is kept when there is no directory, when it cannot be reached and when somebody
        // is seated. One failure does not stop the loop, so the remaining rooms are still checked.
        const auto seats = check_.seats ? check_.seats->Seats(room) : std::nullopt;
        if (seats && seats->empty() && store_->Forget(room)) ++forgotten;
    }
    Log(LogLevel::Info, "room list" + std::string(uid ? " from user " + *uid : "") + ": forgot " +
                            std::to_string(forgotten) + " of " + std::to_string(request.rooms.size()) +
                            " room(s)");
    return Version();
}

HttpResponse GameEndpoint::Version() const {
    return Sealed("version:" + latestVersion_);
}

// The status is 200 even for a step that was Kept or Unchanged; the client learns the outcome from
// the text inside.
HttpResponse GameEndpoint::Sealed(const std::string& plain) const {
    return HttpResponse::Text(200, "~" + envelope_.Seal(plain) + "~");
}

// Both bounds are included, which gives 100 possible numbers. Each draw changes the generator's
// state, so calls from several threads need the lock.
int GameEndpoint::Draw() {
    std::lock_guard lock(rngMutex_);
    return std::uniform_int_distribution<int>(0, 99)(rng_);
}

// Reads the clock anew after the step, so the stamp can be slightly later than the time the rule
// worked with.
std::string GameEndpoint::Stamp() const {
    return TimeText::ServerStamp(clock_ ? clock_() : TimeText::SystemNow());
}

} // namespace velkoda::server::game
