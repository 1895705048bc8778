#pragma once
// POST /Velkoda/default.php: the game server exchange, and the authority on
// turns. Per room it knows who holds the throw, whether a throw happened since
// the last turn change and the last number.
//
//   throw (holder)         -> {"version":V,"Turn":holder,"number":0..99},HH:mm-dd
//   throw (not the holder) -> refused: a body without "~" (no data for the game)
//   turn change after a throw     -> {"ChangedTurn":next},HH:mm-dd
//   turn change, no throw since   -> {"version":V,"Turn":holder,"number":last},HH:mm-dd
//   forced turn change            -> {"ChangedTurn":next},HH:mm-dd (always passes)
//   version query / room list     -> "version:V" (the room list also forgets
//                                    those rooms' turn state)
// Answers travel as "~" envelope "~". Every refusal or malformed request gets a
// plain body without "~" and a log line; none touches any room.
#include "protocol/Envelope.h"
#include "protocol/TimeText.h"
#include "server/ServerConfig.h"
#include "server/core/HttpMessage.h"
#include "server/game/GameRequest.h"
#include "server/game/TurnStore.h"

#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace velkoda::server::game {

class GameEndpoint {
  public:
    GameEndpoint(const GameSettings& settings, std::shared_ptr<TurnStore> store, ClockSource clock = {});

    HttpResponse Handle(const HttpRequest& request);

    // The answer to one opened request text (the plain reply before the
    // envelope, or a refusal), for tests and for other transports.
    HttpResponse Answer(const GameRequest& request, const std::string& remote);

    // Form fields of an application/x-www-form-urlencoded body, decoded
    // ("+" is a blank, %XX a byte).
    static std::vector<std::pair<std::string, std::string>> ParseForm(std::string_view body);

  private:
    HttpResponse Sealed(const std::string& plain) const;
    HttpResponse Throw(const GameRequest& request, const std::string& remote);
    HttpResponse ChangeTurn(const GameRequest& request, bool forced);
    HttpResponse Version() const;
    int Draw();
    std::string Stamp() const;

    online::Envelope envelope_;
    std::string latestVersion_;
    std::shared_ptr<TurnStore> store_;
    ClockSource clock_;
    std::mutex rngMutex_;
    std::mt19937 rng_;
};

} // namespace velkoda::server::game
