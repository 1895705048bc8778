#pragma once
// The version checker. When its object starts (on the splash's services
// object, long before the menu), it hands the game server the room codes this
// phone left behind and asks for the latest app version; `Checking` records
// the outcome for the menu: 0 none yet, 1 latest, 2 older installed.
#include "online/GameServerClient.h"
#include "platform/engine/World.h"
#include "platform/net/Database.h"
#include "platform/net/HttpClient.h"
#include "protocol/Envelope.h"

#include <memory>
#include <optional>
#include <string>

namespace velkoda {

class VersionCheck : public Behaviour<VersionCheck> {
  public:
    std::shared_ptr<online::GameServerCall> lastCall; // the request being sent or last sent
    int outcome = 0;
    std::string envelopePassword; // the envelope password (a setting)
    RoutineHandle routine;

    // Platform services and settings, given by the scene set-up.
    net::HttpClient* http = nullptr;
    net::Reachability* reachability = nullptr;
    std::string gameServerUrl;
    std::string appVersion; // "1.0.0": compared by its major.minor as a decimal number

    void Start() override;
    void Ask(const std::string& subject);

    bool IsInternetAvailable() const { return reachability && reachability->IsInternetAvailable(); }
    // Every request text this checker sent, in order, for the tests and the log.
    const std::vector<std::string>& SentRequests() const { return sent_; }

    // "1.0.0" -> 1.0; "1.2" -> 1.2; nullopt when it does not read as a number.
    static std::optional<double> VersionNumber(const std::string& version);

  private:
    Routine AskRoutine(std::string subject);

    // Shared, not owned alone: the client keeps a reference to the envelope.
    std::shared_ptr<online::Envelope> envelope_;
    std::shared_ptr<online::GameServerClient> client_;
    std::vector<std::string> sent_;
};

} // namespace velkoda
