#pragma once
// What the scene builders need beyond the world: the settings of the game
// (endpoints, the envelope password, the store link) and the app version.
#include <memory>
#include <string>

namespace velkoda::net {
class Database;
class Auth;
class Reachability;
class HttpClient;
class NetService;
} // namespace velkoda::net

namespace velkoda {

class RecordedThrows;
class PendingInvitation;

struct GameSettings {
    std::string databaseUrl = "ws://127.0.0.1:8765";
    std::string signInUrl = "http://127.0.0.1:8765";
    std::string signInKey = "velkoda-local";
    std::string gameServerUrl = "http://127.0.0.1:8765/Velkoda/default.php";
    std::string storePageLink = "https://play.google.com/store/apps/details?id=com.velkoda.game";
    std::string envelopePassword = "Q7kLm2pX9vRt4wZb8nHc3dJ";
    // Network reachability: "auto" asks the system, "online"/"offline" force it.
    std::string reachability = "auto";
    // The site invitation links open (the server's public address); empty:
    // the site of the game server URL.
    std::string inviteSite;
    // A PEM file of extra certificates trusted for wss:// and https:// (a
    // local certificate authority), beside the system's; empty: the system's only.
    std::string caFile;
};

// The online services of the run, made by the app; null when the build or
// the run has none (scene tests without a network).
struct OnlineServices {
    net::NetService* netService = nullptr;
    net::HttpClient* http = nullptr;
    net::Database* database = nullptr;
    net::Auth* auth = nullptr;
    net::Reachability* reachability = nullptr;
};

struct GameContext {
    GameSettings settings;
    std::string appVersion;
    std::string assetDir;
    OnlineServices online;
    // The recorded online throws, checked against the checksum built into
    // the game at start-up; null when they are missing or damaged.
    std::shared_ptr<const RecordedThrows> recordings;
    // The room a start-up link named, for the first menu that can open it.
    std::shared_ptr<PendingInvitation> invitation;
};

} // namespace velkoda
