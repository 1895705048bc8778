#pragma once
// The online services of one run, made from the settings: the network
// thread, the HTTP client, the realtime database, the anonymous sign-in and
// the reachability report, wired together (the sign-in hands its ID tokens
// to the database; the database asks for a new one when the service refuses
// it). The app owns one and lends its parts to the game.
#include "platform/net/AuthClient.h"
#include "platform/net/HttpClient.h"
#include "platform/net/NetService.h"
#include "platform/net/RealtimeDatabase.h"
#include "platform/net/SystemReachability.h"

#include <functional>
#include <memory>
#include <string>

namespace velkoda::net {

struct OnlineSettings {
    std::string databaseUrl = "ws://127.0.0.1:8765";
    std::string signInUrl = "http://127.0.0.1:8765";
    std::string signInKey;
    std::string reachability = "auto"; // "auto", "online" or "offline"
    std::string caFile;                // extra trusted certificates for wss:// and https://
    // Problems worth a warning (a stored user file set aside); never a token.
    std::function<void(const std::string&)> warn;
};

class OnlineStack {
  public:
    // dataDir "" keeps the signed-in user in memory only. An unknown
    // reachability text counts as "auto".
    OnlineStack(const OnlineSettings& settings, const std::string& dataDir,
                RealtimeDatabaseOptions databaseOptions = {});
    ~OnlineStack();
    OnlineStack(const OnlineStack&) = delete;
    OnlineStack& operator=(const OnlineStack&) = delete;

    NetService& Service() { return service_; }
    HttpClient& Http() { return http_; }
    RealtimeDatabase& Db() { return database_; }
    AuthClient& SignIn() { return auth_; }
    SystemReachability& Reach() { return reachability_; }

    // The file in the data folder that keeps the signed-in user.
    static constexpr const char* kUserFile = "SignInUser.json";

  private:
    NetService service_; // first: it goes last, after everything that uses its thread
    HttpClient http_;
    RealtimeDatabase database_;
    AuthClient auth_;
    SystemReachability reachability_;
};

std::unique_ptr<OnlineStack> CreateOnlineStack(const OnlineSettings& settings, const std::string& dataDir);

} // namespace velkoda::net
