#pragma once
// POST /Velkoda/default.php: the game server exchange, and the authority on
// turns. Per room it knows who holds the throw, whether a throw happened since
// the last turn change and the last number.
//
// Who asks: throws and turn changes carry the user's ID token
// ("Authorization: Bearer ..."); the player is the user's seat in the room,
// whatever the request text says. A user not seated there is refused.
// Unsigned requests are refused unless allow_unsigned is set (old games),
// and then the text's player number stands.
//
//   throw (holder)         -> {"version":V,"Turn":holder,"number":0..99},HH:mm-dd
//   throw again, same turn -> the same answer: the same number (one throw per turn)
//   throw (not the holder) -> refused: a body without "~" (no data for the game)
//   turn change after a throw     -> {"ChangedTurn":next},HH:mm-dd
//   turn change, no throw since   -> {"version":V,"Turn":holder,"number":last},HH:mm-dd
//   forced turn change, holder    -> {"ChangedTurn":next},HH:mm-dd (passes)
//   forced turn change, other     -> {"ChangedTurn":asker} once the turn sat still
//                                    past take_turn_after_seconds (and the asker
//                                    did not draw the last number), else the
//                                    unchanged answer of a turn change
//   version query / room list     -> "version:V" (the room list also forgets
//                                    the turn state of those rooms that are
//                                    over: nobody is seated)
// Answers travel as "~" envelope "~". Every refusal or malformed request gets a
// plain body without "~" and a log line; none touches any room.
#include "protocol/Envelope.h"
#include "protocol/TimeText.h"
#include "server/ServerConfig.h"
#include "server/core/Counters.h"
#include "server/core/HttpMessage.h"
#include "server/game/GameRequest.h"
#include "server/game/PlayerCheck.h"
#include "server/game/TurnStore.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace velkoda::server::game {

class GameEndpoint {
  public:
    GameEndpoint(const GameSettings& settings, std::shared_ptr<TurnStore> store, PlayerCheck check = {},
                 ClockSource clock = {}, std::shared_ptr<Counters> refusals = nullptr);

    // Refusals by reason, for /metrics. The server keeps one set over
    // restarts of the endpoint and hands it in.
    static std::shared_ptr<Counters> NewRefusalCounters();
    const Counters& Refusals() const { return *refusals_; }

    HttpResponse Handle(const HttpRequest& request);

    // The answer to one opened request: uid is the checked user, or empty for
    // a request taken as it stands (unsigned, already let through).
    HttpResponse Answer(const GameRequest& request, const std::string& remote,
                        const std::optional<std::string>& uid = std::nullopt);

    // Form fields of an application/x-www-form-urlencoded body, decoded
    // ("+" is a blank, %XX a byte).
    static std::vector<std::pair<std::string, std::string>> ParseForm(std::string_view body);

  private:
    HttpResponse Sealed(const std::string& plain) const;
    // Counts the refusal, logs why and answers the status's fixed text.
    HttpResponse Refuse(int status, const std::string& remote, const std::string& why) const;
    HttpResponse Turn(const GameRequest& request, const std::string& remote,
                      const std::optional<std::string>& uid);
    HttpResponse ForgetRooms(const GameRequest& request, const std::optional<std::string>& uid);
    HttpResponse Version() const;
    int Draw();
    std::string Stamp() const;

    online::Envelope envelope_;
    std::string latestVersion_;
    bool allowUnsigned_;
    std::chrono::milliseconds takeTurnAfter_;
    std::shared_ptr<TurnStore> store_;
    PlayerCheck check_;
    ClockSource clock_;
    std::shared_ptr<Counters> refusals_;
    std::mutex rngMutex_;
    std::mt19937 rng_;
};

} // namespace velkoda::server::game
