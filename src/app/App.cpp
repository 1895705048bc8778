#include "app/App.h"

#include "app/EmbeddedServer.h"
#include "app/ScriptRunner.h"
#include "app/Version.h"
#include "common/Invitation.h"
#include "common/NumberText.h"
#include "platform/engine/ConfigFile.h"
#include "platform/engine/Files.h"
#include "platform/engine/Host.h"
#include "platform/engine/Log.h"
#include "platform/engine/StartupTrace.h"
#include "platform/net/OnlineStack.h"
#include "scenes/Scenes.h"
#include "table/RecordedThrows.h"
#include "table/RecordingsChecksum.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <future>
#include <unistd.h>

#ifdef VELKODA_HAVE_WINDOW
#include "platform/device/WindowDevice.h"
#endif

namespace velkoda {

namespace {

// Ctrl-C or SIGTERM ends the game like closing its window: the frame loop
// stops and the stored settings are written on the way out.
volatile std::sig_atomic_t g_stopRequested = 0;
extern "C" void RequestStop(int) {
    g_stopRequested = 1;
}

constexpr const char* kUsage = R"(usage: velkoda [options]

Plays Velkoda. With no options the game opens its window.

options:
  --headless         run without a window, on the real clock
  --script FILE      play the commands of FILE (see docs/scripts.md), headless
                     and on a fast manual clock
  --window           with --script: show the window while the script runs
  --realtime         with --script: waits take real time (for runs against a server)
  --data-dir DIR     the app data folder (stored settings, marker files, room
                     list); default: $XDG_DATA_HOME/velkoda or ~/.local/share/velkoda
  --config FILE      the settings file (default: velkoda.toml beside the assets)
  --assets DIR       where the baked pictures and sounds are
  --scene NAME       start in scene NAME instead of the splash (for testing)
  --seed N           seed the random source (repeatable throws)
  --room CODE|LINK   open the menu on the join panel with this room code (or
                     the code of an invitation link ".../?room=CODE")
  --verbose          keep the game's log on (the splash switches it off)
  --help             show this help and exit
  --version          show the version and exit
)";

std::string ExeDir() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : p.parent_path().string();
}

// Where the assets and default settings are: beside bin/ in a build folder,
// or under share/velkoda/ of the prefix the package installed the game into.
std::string ShareDir(const std::string& exeDir) {
    const std::string build = exeDir + "/..";
    const std::string installed = exeDir + "/../share/velkoda";
    std::error_code ec;
    if (!std::filesystem::is_directory(build + "/assets", ec) &&
        std::filesystem::is_directory(installed + "/assets", ec))
        return installed;
    return build;
}

GameContext LoadContext(const std::string& file, std::string& warning) {
    GameContext ctx;
    ctx.appVersion = VELKODA_VERSION;
    ConfigFile cfg;
    if (!FileExists(file)) {
        warning = "no settings file at " + file + "; using the built-in defaults";
        return ctx;
    }
    if (!cfg.Load(file, warning)) {
        warning = "settings file ignored, using the built-in defaults: " + warning;
        return ctx;
    }
    GameSettings& s = ctx.settings;
    s.databaseUrl = cfg.GetString("online.database_url", s.databaseUrl);
    s.signInUrl = cfg.GetString("online.sign_in_url", s.signInUrl);
    s.signInKey = cfg.GetString("online.sign_in_key", s.signInKey);
    s.gameServerUrl = cfg.GetString("online.game_server_url", s.gameServerUrl);
    s.reachability = cfg.GetString("online.reachability", s.reachability);
    if (!net::SystemReachability::ParseMode(s.reachability)) {
        warning = "online.reachability must be \"auto\", \"online\" or \"offline\"; using \"auto\"";
        s.reachability = "auto";
    }
    s.envelopePassword = cfg.GetString("online.envelope_password", s.envelopePassword);
    s.storePageLink = cfg.GetString("store.page_link", s.storePageLink);
    s.inviteSite = cfg.GetString("online.invite_site", s.inviteSite);
    s.caFile = cfg.GetString("online.ca_file", s.caFile);
    for (const auto& problem : cfg.Problems())
        warning += (warning.empty() ? "" : "\nvelkoda: ") + problem;
    return ctx;
}

bool ParseArgs(const std::vector<std::string>& args, AppOptions& o, bool& window, int& exitCode) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                std::fprintf(stderr, "velkoda: %s needs a value\n", a.c_str());
                return false;
            }
            out = args[++i];
            return true;
        };
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            exitCode = 0;
            return false;
        } else if (a == "--version") {
            std::printf("velkoda %s\n", VELKODA_VERSION);
            exitCode = 0;
            return false;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--window") {
            window = true;
        } else if (a == "--realtime") {
            o.realtime = true;
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--script") {
            if (!value(o.script)) return false;
        } else if (a == "--data-dir") {
            if (!value(o.dataDir)) return false;
        } else if (a == "--config") {
            if (!value(o.configFile)) return false;
        } else if (a == "--assets") {
            if (!value(o.assetDir)) return false;
        } else if (a == "--room") {
            if (!value(o.room)) return false;
        } else if (a == "--scene") {
            if (!value(o.startScene)) return false;
        } else if (a == "--seed") {
            std::string v;
            if (!value(v)) return false;
            auto n = ParseInt32(v);
            if (!n || *n < 0) {
                std::fprintf(stderr, "velkoda: --seed needs a whole number, not \"%s\"\n", v.c_str());
                return false;
            }
            o.seed = static_cast<unsigned>(*n);
        } else {
            std::fprintf(stderr, "velkoda: unknown option \"%s\" (try --help)\n", a.c_str());
            return false;
        }
    }
    return true;
}

} // namespace

int RunApp(const std::vector<std::string>& args) {
    AppOptions opt;
    bool window = false;
    int exitCode = 2;
    if (!ParseArgs(args, opt, window, exitCode)) return exitCode;

    const bool scripted = !opt.script.empty();
    const bool headless = opt.headless || (scripted && !window);
    const std::string shareDir = ShareDir(ExeDir());
    if (opt.assetDir.empty()) opt.assetDir = shareDir + "/assets";
    if (opt.configFile.empty()) opt.configFile = shareDir + "/velkoda.toml";
    if (opt.dataDir.empty()) opt.dataDir = DefaultDataDir();
    if (opt.verbose) Log::KeepOn(true);
    // The game's log is silent from the first line on (the splash says so
    // again), not only once the splash has woken: components of the first
    // scene may log before it. --verbose keeps it on.
    Log::SetEnabled(false);

    std::vector<ScriptLine> lines;
    std::string text;
    if (scripted) {
        auto content = ReadTextFile(opt.script);
        if (!content) {
            std::fprintf(stderr, "velkoda: cannot read the script %s\n", opt.script.c_str());
            return 2;
        }
        std::string error;
        if (!ScriptRunner::Parse(*content, lines, error)) {
            std::fprintf(stderr, "velkoda: %s: %s\n", opt.script.c_str(), error.c_str());
            return 2;
        }
    }

    std::string warning;
    GameContext context = LoadContext(opt.configFile, warning);
    if (!warning.empty()) std::fprintf(stderr, "velkoda: %s\n", warning.c_str());
    context.assetDir = opt.assetDir;
    startup_trace::Mark("settings");
    if (!opt.room.empty()) context.invitation = std::make_shared<PendingInvitation>(InvitedRoom(opt.room));
    // The recorded throws are checked and the online services started on a
    // thread of their own while the window opens: neither needs the other.
    std::string recError, serverNote;
    EmbeddedServer embedded;
    std::unique_ptr<net::OnlineStack> online;
    auto services = std::async(std::launch::async, [&] {
        // Both phones of a room must play byte-identical throws: a damaged or
        // foreign recordings file is refused here rather than shown.
        context.recordings =
            RecordedThrows::LoadVerified(opt.assetDir + "/" + kRecordingsAsset, kRecordingsSha256, recError);
        startup_trace::Mark("recordings");

        // The online services: the built-in server when the settings point at this
        // machine and nothing answers there, then the clients, lent to the game.
        std::error_code dirError;
        std::filesystem::create_directories(opt.dataDir, dirError);
        embedded.StartIfNeeded(context.settings.databaseUrl, opt.dataDir, context.settings.envelopePassword,
                               serverNote);
        net::OnlineSettings onlineSettings;
        onlineSettings.databaseUrl = context.settings.databaseUrl;
        onlineSettings.signInUrl = context.settings.signInUrl;
        onlineSettings.signInKey = context.settings.signInKey;
        onlineSettings.reachability = context.settings.reachability;
        onlineSettings.caFile = context.settings.caFile;
        onlineSettings.warn = [](const std::string& text) { Log::Engine(LogLevel::Warning, text); };
        online = net::CreateOnlineStack(onlineSettings, opt.dataDir);
        online->Db().SetWriteRefusedHandler([](const std::string& path, const std::string& error) {
            Log::Warning("the database refused a write at " + path + ": " + error);
        });
        context.online = {&online->Service(), &online->Http(), &online->Db(), &online->SignIn(),
                          &online->Reach()};
        startup_trace::Mark("online-services");
    });
    auto joinServices = [&] {
        services.get();
        if (!context.recordings)
            std::fprintf(
                stderr,
                "velkoda: the recorded online throws cannot be used (%s); online throws will not be shown\n",
                recError.c_str());
        if (!serverNote.empty() && opt.verbose) std::fprintf(stderr, "velkoda: %s\n", serverNote.c_str());
    };

    std::unique_ptr<Device> device;
#ifdef VELKODA_HAVE_WINDOW
    if (!headless) {
        WindowOptions wo;
        wo.assetDir = opt.assetDir;
        device = CreateWindowDevice(wo);
        if (!device) {
            services.wait();
            std::fprintf(stderr, "velkoda: no window could be opened; use --headless\n");
            return 1;
        }
    }
#else
    if (!headless) std::fprintf(stderr, "velkoda: this build has no window; running headless\n");
#endif
    if (!device) device = std::make_unique<HeadlessDevice>();
    joinServices();

    ManualClock manual;
    // Scripts run on the manual clock (also with --window), so every run of a
    // script sees the same frames; --realtime is for runs that talk to a server.
    const bool fastClock = scripted && !opt.realtime;
    WorldOptions wopt;
    wopt.clock = fastClock ? &manual : nullptr;
    wopt.device = device.get();
    wopt.dataDir = opt.dataDir;
    wopt.seed = opt.seed;
    auto world = std::make_unique<World>(wopt);
    startup_trace::Mark("world");
    // Network results reach the game here, at the start of every frame.
    world->AddFrameStartHook([&service = online->Service()] { service.Poll(); });
    RegisterScenes(*world, context);
    world->LoadSceneNow(opt.startScene.empty() ? scene::kSplash : opt.startScene);
    startup_trace::Mark("first-scene");

    int code = 0;
    if (scripted) {
        ScriptRunner runner(*world, !fastClock);
        ScriptResult r = runner.Run(lines, opt.script);
        if (!r.ok) {
            std::fprintf(stderr, "%s\n", r.message.c_str());
            code = r.exitCode;
        }
    } else {
        std::signal(SIGINT, RequestStop);
        std::signal(SIGTERM, RequestStop);
        // The window device waits for vsync; headless frames are paced by the loop.
        host::RunFrames(
            [&] {
                if (world->QuitRequested() || g_stopRequested) return false;
                world->Frame();
                return true;
            },
            !device->HasWindow());
    }
    world.reset(); // stored settings are written as the world goes
    return code;
}

} // namespace velkoda
