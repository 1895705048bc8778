#pragma once
// What the scene builders need beyond the world: the settings of the game
// (endpoints, the envelope password, the store link) and the app version.
#include <string>

namespace velkoda {

struct GameSettings {
    std::string databaseUrl = "ws://127.0.0.1:8765";
    std::string signInUrl = "http://127.0.0.1:8765";
    std::string signInKey = "velkoda-local";
    std::string gameServerUrl = "http://127.0.0.1:8765/Velkoda/default.php";
    std::string storePageLink = "https://play.google.com/store/apps/details?id=com.velkoda.game";
    std::string envelopePassword = "Q7kLm2pX9vRt4wZb8nHc3dJ";
};

struct GameContext {
    GameSettings settings;
    std::string appVersion;
    std::string assetDir; // the baked pictures, sounds and the tutorial clip
};

} // namespace velkoda
