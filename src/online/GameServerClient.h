#pragma once
// The game's calls to the game server as handles a timed routine can wait on:
//
//   auto call = gameServer.Throw(roomCode, player);
//   co_await call;                        // polled once per frame via IsDone()
//   if (auto reply = call->Opened())      // empty: no data (the step ends silently)
//       if (auto t = ParseThrowReply(*reply)) ...
//
// A call posts the envelope of its request text in the form field "gsko68gju"
// and, when done, opens the text between the first and second "~" of the reply.
// With a signed-in user the call also carries its ID token
// ("Authorization: Bearer ..."): the server takes the player from the user's
// seat in the room.
#include "online/GameServerCall.h"
#include "platform/net/Database.h"
#include "platform/net/HttpClient.h"
#include "protocol/Envelope.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velkoda::online {

class GameServerClient {
  public:
    // serverUrl: the game server setting, e.g. "https://host" or
    // "http://127.0.0.1:8765"; "/Velkoda/default.php" is added unless the
    // setting already ends with it. The envelope (and auth, when given) must
    // outlive the client.
    GameServerClient(net::HttpClient& http, const Envelope& envelope, std::string serverUrl,
                     const net::Auth* auth = nullptr);

    std::shared_ptr<GameServerCall> Send(std::string_view requestText);

    std::shared_ptr<GameServerCall> Throw(std::string_view roomCode, int player);
    std::shared_ptr<GameServerCall> TurnChange(std::string_view roomCode, int player);
    std::shared_ptr<GameServerCall> ForcedTurnChange(std::string_view roomCode, int player);
    std::shared_ptr<GameServerCall> VersionQuery(int nonce);
    std::shared_ptr<GameServerCall> RoomList(std::string_view subject);

    const std::string& Endpoint() const { return endpoint_; }

  private:
    net::HttpClient& http_;
    const Envelope& envelope_;
    std::string endpoint_;
    const net::Auth* auth_;
};

} // namespace velkoda::online
