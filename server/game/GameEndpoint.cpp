#include "server/game/GameEndpoint.h"

#include "protocol/GameServerProtocol.h"
#include "protocol/RecordJson.h"
#include "server/core/Log.h"

namespace velkoda::server::game {

namespace {

// Concurrent changes of one room retry their compare-and-swap this often.
constexpr int kMaxAttempts = 32;

// The reason goes to the log only. The client sees one fixed text per status:
// were "cannot open the envelope" and "opened, but not a request" told apart,
// the answers would be a padding oracle that decrypts captured envelopes.
HttpResponse Refuse(int status, const std::string& remote, const std::string& why) {
    Log(LogLevel::Warning,
        "game request from " + (remote.empty() ? std::string("?") : remote) + " refused: " + why);
    const char* text = status == 409   ? "refused: not your turn\n"
                       : status == 503 ? "refused: busy\n"
                                       : "refused\n";
    return HttpResponse::Text(status, text);
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string FormDecode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i]; // a stray "%" stays as it is
        }
    }
    return out;
}

} // namespace

GameEndpoint::GameEndpoint(const GameSettings& settings, std::shared_ptr<TurnStore> store, ClockSource clock)
    : envelope_(settings.password), latestVersion_(settings.latestVersion), store_(std::move(store)),
      clock_(std::move(clock)), rng_(std::random_device{}()) {}

std::vector<std::pair<std::string, std::string>> GameEndpoint::ParseForm(std::string_view body) {
    std::vector<std::pair<std::string, std::string>> fields;
    std::size_t start = 0;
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
    const std::optional<std::string> field = [&]() -> std::optional<std::string> {
        for (auto& [name, value] : ParseForm(request.body))
            if (name == online::kGameServerField) return value;
        return std::nullopt;
    }();
    if (!field) return Refuse(400, remote, "no form field \"gsko68gju\"");
    const std::string opened = envelope_.DecryptString(*field);
    if (opened == online::Envelope::kFailure)
        return Refuse(400, remote,
                      "field is not an envelope of this server (bad Base64, cut, or another password)");
    return Answer(ParseGameRequest(opened), remote);
}

HttpResponse GameEndpoint::Answer(const GameRequest& request, const std::string& remote) {
    switch (request.kind) {
    case GameRequestKind::Throw:
        return Throw(request, remote);
    case GameRequestKind::TurnChange:
        return ChangeTurn(request, false);
    case GameRequestKind::ForcedTurnChange:
        return ChangeTurn(request, true);
    case GameRequestKind::VersionQuery:
        return Version();
    case GameRequestKind::RoomList:
        for (const auto& room : request.rooms)
            store_->Forget(room);
        Log(LogLevel::Info, "room list: forgot " + std::to_string(request.rooms.size()) + " room(s)");
        return Version();
    case GameRequestKind::Malformed:
        break;
    }
    return Refuse(400, remote, "unknown request: " + request.error);
}

HttpResponse GameEndpoint::Throw(const GameRequest& request, const std::string& remote) {
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        const auto current = store_->Load(request.room);
        if (current.state.holder != request.player)
            return Refuse(409, remote,
                          "room " + request.room + ": player " + std::to_string(request.player) +
                              " asked to throw, player " + std::to_string(current.state.holder) +
                              " holds the throw");
        RoomTurnState next = current.state;
        next.thrown = true;
        next.lastNumber = Draw();
        if (!store_->CompareAndSwap(request.room, current.version, next)) continue;
        Log(LogLevel::Debug, "room " + request.room + ": player " + std::to_string(request.player) +
                                 " threw " + std::to_string(next.lastNumber));
        return Sealed("{\"version\":" + online::JsonQuote(latestVersion_) +
                      ",\"Turn\":" + std::to_string(next.holder) +
                      ",\"number\":" + std::to_string(next.lastNumber) + "}," + Stamp());
    }
    return Refuse(503, remote, "room " + request.room + " is changing too fast; try again");
}

HttpResponse GameEndpoint::ChangeTurn(const GameRequest& request, bool forced) {
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        const auto current = store_->Load(request.room);
        if (!forced && !current.state.thrown) {
            // Nothing was thrown since the last change: name the holder as it stands.
            return Sealed("{\"version\":" + online::JsonQuote(latestVersion_) +
                          ",\"Turn\":" + std::to_string(current.state.holder) +
                          ",\"number\":" + std::to_string(current.state.lastNumber) + "}," + Stamp());
        }
        RoomTurnState next = current.state;
        next.holder = current.state.holder == 1 ? 2 : 1;
        next.thrown = false;
        if (!store_->CompareAndSwap(request.room, current.version, next)) continue;
        Log(LogLevel::Debug, "room " + request.room + ": turn passes to player " +
                                 std::to_string(next.holder) + (forced ? " (forced)" : ""));
        return Sealed("{\"ChangedTurn\":" + std::to_string(next.holder) + "}," + Stamp());
    }
    return Refuse(503, "", "room " + request.room + " is changing too fast; try again");
}

HttpResponse GameEndpoint::Version() const {
    return Sealed("version:" + latestVersion_);
}

HttpResponse GameEndpoint::Sealed(const std::string& plain) const {
    return HttpResponse::Text(200, "~" + envelope_.EncryptString(plain) + "~");
}

int GameEndpoint::Draw() {
    std::lock_guard lock(rngMutex_);
    return std::uniform_int_distribution<int>(0, 99)(rng_);
}

std::string GameEndpoint::Stamp() const {
    return TimeText::ServerStamp(clock_ ? clock_() : TimeText::SystemNow());
}

} // namespace velkoda::server::game
