/*
 * Sends each kind of game server request down one path: the named calls only build their request
 * text and hand it to Send, which seals and posts it. The address is settled once, at
 * construction, while the ID token is asked for again on each call, so a later sign-in takes
 * effect without a new client. The client keeps no list of its calls; the caller holds the
 * returned handle.
 */
#include "online/GameServerClient.h"

#include "protocol/GameServerProtocol.h"

namespace velkoda::online {

namespace {

// A token goes into a header only when it is plain token text: nothing from a
// stored file can add a header line of its own.
bool IsHeaderSafe(const std::string& token) {
    for (char c : token) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '-' || c == '_' || c == '.' || c == '~' || c == '+' || c == '/' || c == '=';
        if (!ok) return false;
    }
    // An empty token passes through the loop unchecked and is refused here, so no bare "Bearer "
    // goes out.
    return !token.empty();
}

} // namespace

GameServerClient::GameServerClient(net::HttpClient& http, const Envelope& envelope, std::string serverUrl,
                                   const net::Auth* auth)
    : http_(http), envelope_(envelope), endpoint_(std::move(serverUrl)), auth_(auth) {
    const std::string_view path = kGameServerPath;
    const bool hasPath = endpoint_.size() >= path.size() &&
                         endpoint_.compare(endpoint_.size() - path.size(), path.size(), path) == 0;
    if (!hasPath) {
        while (!endpoint_.empty() && endpoint_.back() == '/')
            endpoint_.pop_back();
        endpoint_ += path;
    }
}

std::shared_ptr<GameServerCall> GameServerClient::Send(std::string_view requestText) {
    net::HeaderFields headers;
    // A missing user or a refused token doesn't stop the request; it goes out without the header.
    if (auth_)
        if (auto token = auth_->IdToken(); token && IsHeaderSafe(*token))
            headers.emplace_back("Authorization", "Bearer " + *token);
    auto request = http_.PostForm(endpoint_, {{std::string(kGameServerField), envelope_.Seal(requestText)}},
                                  std::move(headers));
    return std::make_shared<GameServerCall>(std::move(request), envelope_);
}

std::shared_ptr<GameServerCall> GameServerClient::Throw(std::string_view roomCode, int player) {
    return Send(ThrowRequestText(roomCode, player));
}
std::shared_ptr<GameServerCall> GameServerClient::TurnChange(std::string_view roomCode, int player) {
    return Send(TurnChangeRequestText(roomCode, player));
}
std::shared_ptr<GameServerCall> GameServerClient::ForcedTurnChange(std::string_view roomCode, int player) {
    return Send(ForcedTurnChangeRequestText(roomCode, player));
}
std::shared_ptr<GameServerCall> GameServerClient::VersionQuery(int nonce) {
    return Send(VersionQueryText(nonce));
}
std::shared_ptr<GameServerCall> GameServerClient::RoomList(std::string_view subject) {
    return Send(RoomListText(subject));
}

} // namespace velkoda::online
