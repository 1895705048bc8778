// The game in the browser: the page (web/index.html, web/loader.js) streams
// the assets into /assets in packs: the first screen's before the program
// starts, the rest while the splash shows, the recorded throws when online
// play starts; a scene loads once its packs are in. The app data folder
// /data is kept by the browser. No command line, no settings file (the
// built-in defaults), no built-in server: the endpoints on this machine
// become the page's own server, and an invitation link (".../?room=CODE")
// opens the menu on the join panel.
#include "app/Version.h"
#include "app/WebProbe.h"
#include "common/Invitation.h"
#include "common/SceneNames.h"
#include "platform/device/WindowDevice.h"
#include "platform/engine/Host.h"
#include "platform/engine/Log.h"
#include "platform/net/OnlineStack.h"
#include "platform/net/PageSite.h"
#include "scenes/Scenes.h"
#include "table/RecordedThrows.h"
#include "table/RecordingsChecksum.h"

#include <cstdio>
#include <memory>
#include <string>

namespace velkoda {

namespace {

constexpr const char* kAssetDir = "/assets";
constexpr const char* kDataDir = "/data";

// Everything the running game holds; it lives as long as the page.
struct WebGame {
    std::string startScene = scene::kSplash; // the page's ?scene=NAME (for testing)
    GameContext context;
    std::unique_ptr<net::OnlineStack> online;
    std::unique_ptr<Device> device;
    std::unique_ptr<World> world;
    bool recordingsTried = false;
};

WebGame& Game() {
    static WebGame game;
    return game;
}

// The recorded online throws, checked against the checksum built into the
// game once their pack is in; the scenes are registered again to take them
// (each builder keeps its own copy of the context).
void LoadRecordings(WebGame& g) {
    g.recordingsTried = true;
    std::string error;
    g.context.recordings = RecordedThrows::LoadVerified(std::string(kAssetDir) + "/" + kRecordingsAsset,
                                                        kRecordingsSha256, error);
    if (!g.context.recordings) {
        std::fprintf(stderr, "velkoda: the recorded online throws cannot be used (%s)\n", error.c_str());
        return;
    }
    RegisterScenes(*g.world, g.context);
}

// A scene may load once the page has its assets in.
bool SceneReady(const std::string& scene) {
    if (!host::SceneAssetsReady(scene)) return false;
    WebGame& g = Game();
    if (scene == scene::kOnlineTable && !g.recordingsTried) LoadRecordings(g);
    return true;
}

void Start(bool storageKept) {
    WebGame& g = Game();
    if (!storageKept)
        std::fprintf(stderr, "velkoda: the browser keeps no data; the profile lasts this visit only\n");
    g.context.appVersion = VELKODA_VERSION;
    g.context.assetDir = kAssetDir;

    // The server that served the page is the game's server, so a phone needs
    // only the address.
    GameSettings& s = g.context.settings;
    const std::string site = net::PageSite();
    s.databaseUrl = net::OnPageSite(s.databaseUrl, site);
    s.signInUrl = net::OnPageSite(s.signInUrl, site);
    s.gameServerUrl = net::OnPageSite(s.gameServerUrl, site);
    net::WarnIfInsecurePage();
    const std::string link = net::PageLink();
    if (const auto query = link.find('?'); query != std::string::npos)
        if (PendingInvitation invited = InvitationFrom(link.substr(query)); invited.Pending())
            g.context.invitation = std::make_shared<PendingInvitation>(std::move(invited));

    net::OnlineSettings onlineSettings;
    onlineSettings.databaseUrl = g.context.settings.databaseUrl;
    onlineSettings.signInUrl = g.context.settings.signInUrl;
    onlineSettings.signInKey = g.context.settings.signInKey;
    onlineSettings.reachability = "auto";
    g.online = net::CreateOnlineStack(onlineSettings, kDataDir);
    g.context.online = {&g.online->Service(), &g.online->Http(), &g.online->Db(), &g.online->SignIn(),
                        &g.online->Reach()};

    WindowOptions wo;
    wo.assetDir = kAssetDir;
    g.device = CreateWindowDevice(wo);
    if (!g.device) {
        // The page shows what is missing (it checked for WebGL 2 before loading).
        std::fprintf(stderr, "velkoda: no WebGL 2 window could be opened\n");
        return;
    }
    WorldOptions wopt;
    wopt.device = g.device.get();
    wopt.dataDir = kDataDir;
    wopt.sceneReady = SceneReady;
    g.world = std::make_unique<World>(wopt);
    g.world->AddFrameStartHook([&service = g.online->Service()] { service.Poll(); });
    RegisterScenes(*g.world, g.context);
    // The page starts the program once the first scene's packs are in.
    if (g.startScene == scene::kOnlineTable) LoadRecordings(g);
    g.world->LoadSceneNow(g.startScene);
    SetProbeWorld(g.world.get());
    host::RunFrames(
        [] {
            Game().world->Frame();
            return !Game().world->QuitRequested();
        },
        false);
}

} // namespace

} // namespace velkoda

// The page passes "--scene NAME" for its address's ?scene=NAME.
int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--scene") velkoda::Game().startScene = argv[2];
    velkoda::host::PrepareDataDir(velkoda::kDataDir, velkoda::Start);
    return 0;
}
