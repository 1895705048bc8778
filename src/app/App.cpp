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
// Runs inside a signal handler, where little is permitted, so it only sets a flag of the one type
// the language allows here. The frame loop looks at the flag before each frame and does the real
// shutdown.
extern "C" void RequestStop(int) {
    g_stopRequested = 1;
}

// A raw string, so what stands here is printed exactly as laid out, line breaks and indentation
// included. An option added to ParseArgs needs its line here too, as nothing ties the two
// together.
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
  --announce         print what a screen reader would say (each screen's
                     title, whose turn it is, the faces thrown) on stderr
  --reduce-motion    shorter glides and fades
  --help             show this help and exit
  --version          show the version and exit
)";

// The folder of the running program, read from the link Linux keeps for each process, so the
// result does not depend on the working directory: /opt/velkoda/bin/velkoda gives
// /opt/velkoda/bin. If the link cannot be read, the result is "." and the lookups become relative
// to the working directory.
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
    // The installed folder is chosen only when the build layout has no assets and the installed
    // one does. With both present, or neither, the build layout wins, so a developer's copy
    // prefers its own assets. The error_code form makes an unreadable path count as "no folder"
    // instead of throwing.
    if (!std::filesystem::is_directory(build + "/assets", ec) &&
        std::filesystem::is_directory(installed + "/assets", ec))
        return installed;
    return build;
}

// Builds the context from the settings file and never fails: whatever the file does not give keeps
// its built-in default. `warning` stays empty when there is nothing to report; otherwise RunApp
// prints it and carries on.
GameContext LoadContext(const std::string& file, std::string& warning) {
    GameContext ctx;
    ctx.appVersion = VELKODA_VERSION;
    ConfigFile cfg;
    if (!FileExists(file)) {
        warning = "no settings file at " + file + "; using the built-in defaults";
        return ctx;
    }
    // Load puts its reason into `warning`, which is then wrapped in the longer sentence. Returning
    // here leaves every setting at its default, so a broken file is not half applied.
    if (!cfg.Load(file, warning)) {
        warning = "settings file ignored, using the built-in defaults: " + warning;
        return ctx;
    }
    GameSettings& s = ctx.settings;
    // Each read passes the current value as the fallback, so a missing key leaves the default from
    // GameSettings in place. New settings should follow the same pattern.
    s.databaseUrl = cfg.GetString("online.database_url", s.databaseUrl);
    s.signInUrl = cfg.GetString("online.sign_in_url", s.signInUrl);
    s.signInKey = cfg.GetString("online.sign_in_key", s.signInKey);
    s.gameServerUrl = cfg.GetString("online.game_server_url", s.gameServerUrl);
    s.reachability = cfg.GetString("online.reachability", s.reachability);
    // The mode is checked here so that a misspelt word is reported at startup and replaced by
    // "auto", and the online stack later receives a mode that parses.
    if (!net::SystemReachability::ParseMode(s.reachability)) {
        warning = "online.reachability must be \"auto\", \"online\" or \"offline\"; using \"auto\"";
        s.reachability = "auto";
    }
    s.envelopePassword = cfg.GetString("online.envelope_password", s.envelopePassword);
    s.storePageLink = cfg.GetString("store.page_link", s.storePageLink);
    s.inviteSite = cfg.GetString("online.invite_site", s.inviteSite);
    s.caFile = cfg.GetString("online.ca_file", s.caFile);
    // RunApp prints the whole text once behind a single "velkoda: ". The separator therefore
    // carries its own line break and prefix, so that two problems come out as two complete lines.
    for (const auto& problem : cfg.Problems())
        warning += (warning.empty() ? "" : "\nvelkoda: ") + problem;
    return ctx;
}

// One command-line option: its name, whether a value follows it, and what it
// sets. A handler returns false to stop (with `exitCode` set for --help).
struct Option {
    const char* name;
    bool takesValue;
    bool (*apply)(AppOptions& o, const std::string& value, int& exitCode);
};

bool SetFlag(bool& flag) {
    flag = true;
    return true;
}

constexpr Option kOptions[] = {
    {"--help", false,
     [](AppOptions&, const std::string&, int& code) {
         std::fputs(kUsage, stdout);
         code = 0;
         return false;
     }},
    {"-h", false,
     [](AppOptions&, const std::string&, int& code) {
         std::fputs(kUsage, stdout);
         code = 0;
         return false;
     }},
    {"--version", false,
     [](AppOptions&, const std::string&, int& code) {
         std::printf("velkoda %s\n", VELKODA_VERSION);
         code = 0;
         return false;
     }},
    {"--headless", false, [](AppOptions& o, const std::string&, int&) { return SetFlag(o.headless); }},
    {"--window", false, [](AppOptions& o, const std::string&, int&) { return SetFlag(o.window); }},
    {"--realtime", false, [](AppOptions& o, const std::string&, int&) { return SetFlag(o.realtime); }},
    {"--verbose", false, [](AppOptions& o, const std::string&, int&) { return SetFlag(o.verbose); }},
    {"--announce", false, [](AppOptions& o, const std::string&, int&) { return SetFlag(o.announce); }},
    {"--reduce-motion", false,
     [](AppOptions& o, const std::string&, int&) { return SetFlag(o.reduceMotion); }},
    {"--script", true, [](AppOptions& o, const std::string& v, int&) { return (o.script = v), true; }},
    {"--data-dir", true, [](AppOptions& o, const std::string& v, int&) { return (o.dataDir = v), true; }},
    {"--config", true, [](AppOptions& o, const std::string& v, int&) { return (o.configFile = v), true; }},
    {"--assets", true, [](AppOptions& o, const std::string& v, int&) { return (o.assetDir = v), true; }},
    {"--room", true, [](AppOptions& o, const std::string& v, int&) { return (o.room = v), true; }},
    {"--scene", true, [](AppOptions& o, const std::string& v, int&) { return (o.startScene = v), true; }},
    {"--seed", true,
     [](AppOptions& o, const std::string& v, int&) {
         auto n = ParseInt32(v);
         if (!n || *n < 0) {
             std::fprintf(stderr, "velkoda: --seed needs a whole number, not \"%s\"\n", v.c_str());
             return false;
         }
         o.seed = static_cast<unsigned>(*n);
         return true;
     }},
};

bool ParseArgs(const std::vector<std::string>& args, AppOptions& o, int& exitCode) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const Option* option = nullptr;
        for (const Option& candidate : kOptions)
            if (a == candidate.name) option = &candidate;
        if (!option) {
            std::fprintf(stderr, "velkoda: unknown option \"%s\" (try --help)\n", a.c_str());
            return false;
        }
        std::string value;
        if (option->takesValue) {
            if (i + 1 >= args.size()) {
                std::fprintf(stderr, "velkoda: %s needs a value\n", a.c_str());
                return false;
            }
            value = args[++i];
        }
        if (!option->apply(o, value, exitCode)) return false;
    }
    return true;
}

// Everything one run of the game holds, filled by the start-up steps below
// in their order.
struct Run {
    AppOptions opt;
    bool scripted = false;
    bool headless = false;
    std::vector<ScriptLine> script;
    GameContext context;
    // Checked and started on a thread of their own while the window opens.
    std::string recordingsError, serverNote;
    EmbeddedServer embedded;
    std::unique_ptr<net::OnlineStack> online;
    std::future<void> services;
    std::unique_ptr<Device> device;
    ManualClock manual;
    std::unique_ptr<World> world;
};

// Where the assets, the settings and the data folder are, unless given.
void ResolvePaths(Run& r) {
    AppOptions& opt = r.opt;
    r.scripted = !opt.script.empty();
    r.headless = opt.headless || (r.scripted && !opt.window);
    const std::string shareDir = ShareDir(ExeDir());
    if (opt.assetDir.empty()) opt.assetDir = shareDir + "/assets";
    if (opt.configFile.empty()) opt.configFile = shareDir + "/velkoda.toml";
    if (opt.dataDir.empty()) opt.dataDir = DefaultDataDir();
}

// The game's log is silent from the first line on (the splash says so
// again), not only once the splash has woken: components of the first scene
// may log before it. --verbose keeps it on.
void SilenceLog(const Run& r) {
    if (r.opt.verbose) Log::KeepOn(true);
    Log::SetEnabled(false);
}

bool ReadScript(Run& r) {
    if (!r.scripted) return true;
    auto content = ReadTextFile(r.opt.script);
    if (!content) {
        std::fprintf(stderr, "velkoda: cannot read the script %s\n", r.opt.script.c_str());
        return false;
    }
    std::string error;
    if (!ScriptRunner::Parse(*content, r.script, error)) {
        std::fprintf(stderr, "velkoda: %s: %s\n", r.opt.script.c_str(), error.c_str());
        return false;
    }
    return true;
}

void LoadSettings(Run& r) {
    std::string warning;
    r.context = LoadContext(r.opt.configFile, warning);
    if (!warning.empty()) std::fprintf(stderr, "velkoda: %s\n", warning.c_str());
    r.context.assetDir = r.opt.assetDir;
    startup_trace::Mark("settings");
    if (!r.opt.room.empty())
        r.context.invitation = std::make_shared<PendingInvitation>(InvitationFrom(r.opt.room));
}

// The recorded throws are checked and the online services started on a
// thread of their own while the window opens: neither needs the other.
void StartServices(Run& r) {
    r.services = std::async(std::launch::async, [&r] {
        GameContext& context = r.context;
        // Both phones of a room must play byte-identical throws: a damaged or
        // foreign recordings file is refused here rather than shown.
        context.recordings = RecordedThrows::LoadVerified(r.opt.assetDir + "/" + kRecordingsAsset,
                                                          kRecordingsSha256, r.recordingsError);
        startup_trace::Mark("recordings");

        // The built-in server when the settings point at this machine and
        // nothing answers there, then the clients, lent to the game.
        std::error_code dirError;
        std::filesystem::create_directories(r.opt.dataDir, dirError);
        r.embedded.StartIfNeeded(context.settings.databaseUrl, r.opt.dataDir,
                                 context.settings.envelopePassword, r.serverNote);
        net::OnlineSettings onlineSettings;
        onlineSettings.databaseUrl = context.settings.databaseUrl;
        onlineSettings.signInUrl = context.settings.signInUrl;
        onlineSettings.signInKey = context.settings.signInKey;
        onlineSettings.reachability = context.settings.reachability;
        onlineSettings.caFile = context.settings.caFile;
        onlineSettings.warn = [](const std::string& text) { Log::Engine(LogLevel::Warning, text); };
        r.online = net::CreateOnlineStack(onlineSettings, r.opt.dataDir);
        r.online->Db().SetWriteRefusedHandler([](const std::string& path, const std::string& error) {
            Log::Warning("the database refused a write at " + path + ": " + error);
        });
        context.online = {&r.online->Service(), &r.online->Http(), &r.online->Db(), &r.online->SignIn(),
                          &r.online->Reach()};
        startup_trace::Mark("online-services");
    });
}

// The window, or none.
bool OpenDevice(Run& r) {
#ifdef VELKODA_HAVE_WINDOW
    if (!r.headless) {
        WindowOptions wo;
        wo.assetDir = r.opt.assetDir;
        wo.announceToStderr = r.opt.announce;
        wo.reducedMotion = r.opt.reduceMotion;
        r.device = CreateWindowDevice(wo);
        if (!r.device) {
            r.services.wait();
            std::fprintf(stderr, "velkoda: no window could be opened; use --headless\n");
            return false;
        }
    }
#else
    if (!r.headless) std::fprintf(stderr, "velkoda: this build has no window; running headless\n");
#endif
    if (!r.device) r.device = std::make_unique<HeadlessDevice>();
    return true;
}

void JoinServices(Run& r) {
    r.services.get();
    if (!r.context.recordings)
        std::fprintf(
            stderr,
            "velkoda: the recorded online throws cannot be used (%s); online throws will not be shown\n",
            r.recordingsError.c_str());
    if (!r.serverNote.empty() && r.opt.verbose) std::fprintf(stderr, "velkoda: %s\n", r.serverNote.c_str());
}

// Scripts run on the manual clock (also with --window), so every run of a
// script sees the same frames; --realtime is for runs that talk to a server.
bool FastClock(const Run& r) {
    return r.scripted && !r.opt.realtime;
}

void BuildWorld(Run& r) {
    WorldOptions wopt;
    wopt.clock = FastClock(r) ? &r.manual : nullptr;
    wopt.device = r.device.get();
    wopt.dataDir = r.opt.dataDir;
    wopt.seed = r.opt.seed;
    r.world = std::make_unique<World>(wopt);
    startup_trace::Mark("world");
    // Network results reach the game here, at the start of every frame.
    r.world->AddFrameStartHook([&service = r.online->Service()] { service.Poll(); });
    RegisterScenes(*r.world, r.context);
    r.world->LoadSceneNow(r.opt.startScene.empty() ? scene::kSplash : r.opt.startScene);
    startup_trace::Mark("first-scene");
}

// The script, or the frame loop until the window closes or the game quits.
int Play(Run& r) {
    int code = 0;
    if (r.scripted) {
        ScriptRunner runner(*r.world, !FastClock(r));
        ScriptResult result = runner.Run(r.script, r.opt.script);
        if (!result.ok) {
            std::fprintf(stderr, "%s\n", result.message.c_str());
            code = result.exitCode;
        }
    } else {
        std::signal(SIGINT, RequestStop);
        std::signal(SIGTERM, RequestStop);
        // The window device waits for vsync; headless frames are paced by the loop.
        World& world = *r.world;
        host::RunFrames(
            [&world] {
                if (world.QuitRequested() || g_stopRequested) return false;
                world.Frame();
                return true;
            },
            !r.device->HasWindow());
    }
    r.world.reset(); // stored settings are written as the world goes
    return code;
}

} // namespace

int RunApp(const std::vector<std::string>& args) {
    Run r;
    int exitCode = 2;
    if (!ParseArgs(args, r.opt, exitCode)) return exitCode;
    ResolvePaths(r);
    SilenceLog(r);
    if (!ReadScript(r)) return 2;
    LoadSettings(r);
    StartServices(r);
    if (!OpenDevice(r)) return 1;
    JoinServices(r);
    BuildWorld(r);
    return Play(r);
}

} // namespace velkoda
