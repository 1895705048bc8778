// velkoda-server: the online backend on one port. main() is the start-up, a
// step a line; the command-line options are the table kOptions (the
// database's own options are read by its module, RtdbOptions::ParseArg).
#include "rtdb/RtdbService.h"
#include "server/ServerConfig.h"
#include "server/ServerRoles.h"
#include "server/core/Log.h"
#include "server/web/StaticFiles.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <pthread.h>
#include <string>
#include <string_view>

namespace {

using namespace velkoda::server;

constexpr const char* kVersion = "1.0.0";

constexpr const char* kAbout = R"(Usage: velkoda-server [options]

The Velkoda online backend: the game endpoint POST /Velkoda/default.php,
GET /healthz, GET /readyz and the game for the browser at / on one HTTP port.

Options:
)";

constexpr const char* kExits = R"(
SIGTERM or SIGINT stops the server. Exit codes: 0 stopped normally,
1 could not start, 2 bad command line or config.
)";

// What the command line asks for; applied over the config file.
struct CommandLine {
    // An empty optional means the option was not given, so LoadConfig leaves the value it has.
    std::optional<std::string> listen, configFile, dataDir, role, tlsCert, tlsKey, webRoot;
    std::optional<long> threads, maxConnections, perPeer, headerTimeout, clientMemory;
    velkoda::rtdb::RtdbOptions database;
    bool help = false, version = false;
};

// One option: its name, what follows it ("" for none), its help, and what it
// does with that value: "" when taken, else what the option needs instead.
struct ServerOption {
    const char* name;
    const char* argument;
    const char* help;
    // value is null when the option takes none, and also when the command line ended before its
    // value.
    std::function<std::string(CommandLine&, const char* value)> apply;
};

// An option whose value is kept as it is; needs says what it must be.
auto Text(std::optional<std::string> CommandLine::*field, const char* needs) {
    // The member pointer picks the field, so one function serves all the plain text options. The
    // text itself is not examined: "--config --help" takes "--help" as the file name.
    return [field, needs](CommandLine& c, const char* value) -> std::string {
        if (!value) return needs;
        c.*field = value;
        return {};
    };
}

// A whole number from lo to hi.
auto Number(std::optional<long> CommandLine::*field, long lo, long hi) {
    return [field, lo, hi](CommandLine& c, const char* value) -> std::string {
        char* end = nullptr;
        const long n = value ? std::strtol(value, &end, 10) : 0;
        // "8x" fails because strtol stops at the "x". An empty argument reads as 0 and a huge one
        // is clamped to the limit of long; the range refuses both, since each lo in the table is
        // at least 1.
        if (!value || *end != '\0' || n < lo || n > hi)
            return "a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
        c.*field = n;
        return {};
    };
}

// Ignores the value and cannot fail; the table gives these options an empty argument, so the
// parser takes nothing after them.
auto Flag(bool CommandLine::*field) {
    return [field](CommandLine& c, const char*) -> std::string {
        c.*field = true;
        return {};
    };
}

// Both the parser and the help text walk this table, and its order is the order of the help. An
// empty argument means that no value is read, and an empty help keeps the name out of Usage.
const ServerOption kOptions[] = {
    {"--listen", "HOST:PORT",
     "IP address and port to listen on (default 127.0.0.1:8765;\nport 0 = any free port)",
     Text(&CommandLine::listen, "HOST:PORT")},
    {"--config", "FILE", "settings file (TOML); options given here win over it",
     Text(&CommandLine::configFile, "a file")},
    {"--data-dir", "DIR", "directory for stored state (created when missing)",
     Text(&CommandLine::dataDir, "a directory")},
    {"--threads", "N", "I/O threads (default: one per core, at most 8)",
     Number(&CommandLine::threads, 1, 64)},
    {"--max-connections", "N", "open sockets in all (default: the open-file limit less a reserve)",
     Number(&CommandLine::maxConnections, 1, 10000000)},
    {"--max-connections-per-peer", "N", "open sockets from one address (default 256)",
     Number(&CommandLine::perPeer, 1, 10000000)},
    {"--header-timeout-seconds", "N", "time for a request head to arrive (default 5)",
     Number(&CommandLine::headerTimeout, 1, 300)},
    {"--client-memory-mib", "N",
     "what database clients together may make the server hold:\nframes being joined, output queued (default "
     "256)",
     Number(&CommandLine::clientMemory, 16, 1 << 20)},
    {"--tls-cert", "FILE",
     "with --tls-key: speak TLS (https://, wss://) on the port,\nwith this certificate chain (PEM)",
     Text(&CommandLine::tlsCert, "a file")},
    {"--tls-key", "FILE", "the certificate's private key (PEM)", Text(&CommandLine::tlsKey, "a file")},
    {"--role", "all|game|database",
     "what this process runs (default all): game = the game\nendpoint alone (turns and seats in the Redis "
     "turn store,\n"
     "the database's auth-secret.key in --data-dir);\ndatabase = the database and sign-in, publishing seats\n"
     "to the Redis turn store when one is set (with --store redis://...,\nseveral share the rooms)",
     [](CommandLine& c, const char* value) -> std::string {
         // ParseRole only tests the word here. The text is kept and parsed again in StartServing,
         // which can dereference the result because of this test.
         if (!value || !ParseRole(value)) return "all, game or database";
         c.role = value;
         return {};
     }},
    {"--web-root", "DIR",
     "the browser build to serve at / (default: the web\nfolder installed beside the program, when there is "
     "one)",
     Text(&CommandLine::webRoot, "a directory")},
    {"--help", "", "show this text", Flag(&CommandLine::help)},
    {"-h", "", "", Flag(&CommandLine::help)},
    {"--version", "", "show the version", Flag(&CommandLine::version)},
};

std::string Usage() {
    constexpr std::size_t kColumn = 23; // where the help text starts
    std::string text = kAbout;
    for (const ServerOption& o : kOptions) {
        if (!*o.help) continue; // a second name of an option above
        std::string head = std::string("  ") + o.name + (*o.argument ? std::string(" ") + o.argument : "");
        // Short heads are padded to the column, longer ones put their help on the next line. "
        // --threads N" has 13 characters and gets 10 blanks; a head of 21 still fits with two
        // blanks, and one of 22 wraps.
        head += head.size() + 1 < kColumn ? std::string(kColumn - head.size(), ' ')
                                          : "\n" + std::string(kColumn, ' ');
        // A line break inside the help is followed by the same indent, so continued lines stay in
        // the column.
        for (const char* h = o.help; *h; ++h)
            head += *h == '\n' ? "\n" + std::string(kColumn, ' ') : std::string(1, *h);
        text += head + "\n";
    }
    return text + kExits + "\nDatabase options:\n" + velkoda::rtdb::RtdbOptions::kUsage;
}

// Returns the exit code for a bad command line, so that a step can report and end in one return
// statement.
int UsageError(const std::string& message) {
    std::cerr << "velkoda-server: " << message << "\nTry 'velkoda-server --help'.\n";
    return 2;
}

// Each step below returns the exit code when the start ends there.
using Outcome = std::optional<int>;

// Looks in the table first, then asks the database module, and calls an argument unknown only when
// neither takes it. A table option given twice keeps its last value.
Outcome ReadCommandLine(int argc, char** argv, CommandLine& c) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const ServerOption* option = nullptr;
        for (const ServerOption& o : kOptions)
            if (arg == o.name) option = &o;
        if (option) {
            // Moving i here makes the loop go on after the value. With nothing left, value is null
            // and apply names what is missing: "--threads" alone gives "--threads needs a whole
            // number from 1 to 64".
            const char* value = *option->argument ? (i + 1 < argc ? argv[++i] : nullptr) : nullptr;
            if (const std::string needs = option->apply(c, value); !needs.empty())
                return UsageError(std::string(option->name) + " needs " + needs);
            if (c.help || c.version) break; // answered at once, whatever follows
            continue;
        }
        std::string error;
        // Zero means the argument is not a database option, and a negative result means it is a
        // bad one, explained in error.
        if (const int used = c.database.ParseArg(argc, argv, i, error); used != 0) {
            if (used < 0) return UsageError(error);
            continue;
        }
        return UsageError("unknown option '" + std::string(arg) + "'");
    }
    if (c.help) {
        std::cout << Usage();
        return 0;
    }
    if (c.version) {
        std::cout << "velkoda-server " << kVersion << "\n";
        return 0;
    }
    return std::nullopt;
}

Outcome LoadConfig(const CommandLine& c, ServerConfig& config) {
    try {
        // Loading replaces the whole config, so it has to come before the single options are put
        // in below.
        if (c.configFile) config = LoadServerConfig(*c.configFile);
    } catch (const ConfigError& e) {
        std::cerr << "velkoda-server: bad config: " << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        // configFile can be dereferenced here because the try block does nothing unless it is set.
        std::cerr << "velkoda-server: bad config " << *c.configFile << ": " << e.what() << "\n";
        return 2;
    }
    if (c.listen) {
        const auto address = ParseListenAddress(*c.listen);
        if (!address)
            return UsageError("--listen must be IP:PORT (e.g. 127.0.0.1:8765), got '" + *c.listen + "'");
        config.host = address->first;
        config.port = address->second;
    }
    if (c.dataDir) config.dataDir = *c.dataDir;
    if (c.tlsCert) config.tls.certFile = *c.tlsCert;
    if (c.tlsKey) config.tls.keyFile = *c.tlsKey;
    // Checked after merging, so the certificate may come from the file and the key from the
    // command line. The test is true when exactly one of them is set.
    if (config.tls.certFile.empty() != config.tls.keyFile.empty())
        return UsageError("--tls-cert and --tls-key go together");
    // The cast loses nothing, as Number has already held the value to 1 to 64.
    if (c.threads) config.http.threads = static_cast<unsigned>(*c.threads);
    if (c.maxConnections) config.http.maxConnections = static_cast<std::size_t>(*c.maxConnections);
    if (c.perPeer) config.http.maxPerPeer = static_cast<std::size_t>(*c.perPeer);
    if (c.headerTimeout) config.http.headerTimeout = std::chrono::seconds(*c.headerTimeout);
    if (c.clientMemory) config.clientMemoryMiB = static_cast<std::size_t>(*c.clientMemory);
    if (c.webRoot) config.webRoot = *c.webRoot;
    return std::nullopt;
}

Outcome PrepareDataDir(const ServerConfig& config) {
    // An empty name means no directory was asked for, so there is nothing to create.
    if (config.dataDir.empty()) return std::nullopt;
    std::error_code ec;
    std::filesystem::create_directories(config.dataDir, ec);
    // A directory that is already there is no error for create_directories, so a restart passes;
    // is_directory confirms what stands at the path.
    if (ec || !std::filesystem::is_directory(config.dataDir)) {
        std::cerr << "velkoda-server: cannot use data directory '" << config.dataDir << "': " << ec.message()
                  << "\n";
        return 2;
    }
    return std::nullopt;
}

// The web build named in the config, or the one installed beside the program.
Outcome FindWebBuild(const ServerConfig& config, std::optional<web::StaticFiles>& files) {
    try {
        if (!config.webRoot.empty()) {
            files.emplace(config.webRoot);
        } else {
            std::error_code ec;
            // The link names the running program's file, so the search does not depend on the
            // working directory. If it cannot be read, or no build is found beside the program,
            // files stays empty and the server starts without a web build.
            const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
            if (!ec)
                if (const auto installed = web::StaticFiles::InstalledRoot(program.parent_path()))
                    files.emplace(*installed);
        }
    } catch (const std::exception& e) {
        std::cerr << "velkoda-server: " << e.what() << "\n";
        return 2;
    }
    return std::nullopt;
}

// Before any thread starts, so every thread inherits the mask and only the
// wait at the end sees the stop signals.
sigset_t BlockStopSignals() {
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // sigwait needs these signals blocked; left unblocked, SIGTERM would end the process by
    // default and deployment->Stop() would not run.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the other side has closed then gives an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
    return stopSignals;
}

Outcome StartServing(const CommandLine& c, const ServerConfig& config, std::optional<web::StaticFiles>& files,
                     std::unique_ptr<Deployment>& deployment) {
    // The database's store: the command line wins over the config file.
    velkoda::rtdb::RtdbOptions database = c.database;
    // store and redis are taken from the file as a pair, and only when the command line named no
    // store. The other database options stay as the command line left them.
    if (database.store.empty()) {
        database.store = config.database.store;
        database.redis = config.database.redis;
    }
    try {
        deployment = std::make_unique<Deployment>(c.role ? *ParseRole(*c.role) : Role::All, config, database);
        if (files) {
            // Registered before Start, so the web build's routes are in place when the first
            // request arrives.
            files->Register(deployment->Routes());
            Log(LogLevel::Info, "serving the web build from " + files->Root().string());
        }
        // The returned port is the one printed, since config.port may be 0.
        const auto port = deployment->Start();
        // One line on stdout for scripts that start the server on port 0.
        std::cout << "velkoda-server listening on " << config.host << ":" << port << std::endl;
    } catch (const std::exception& e) {
        std::cerr << "velkoda-server: " << e.what() << "\n";
        // The code is 1 because the settings were accepted and the start itself failed.
        return 1;
    }
    return std::nullopt;
}

// Blocks the main thread until a stop signal comes. One that arrived during start-up has stayed
// pending and is taken at once.
void WaitForStop(const sigset_t& stopSignals) {
    int received = 0;
    sigwait(&stopSignals, &received);
    Log(LogLevel::Info,
        std::string("received ") + (received == SIGTERM ? "SIGTERM" : "SIGINT") + ", stopping");
}

} // namespace

int main(int argc, char** argv) {
    CommandLine options;
    ServerConfig config;
    // Declared before deployment and so destroyed after it: the web files outlive the routes
    // registered from them.
    std::optional<web::StaticFiles> webFiles;
    std::unique_ptr<Deployment> deployment;
    if (auto exit = ReadCommandLine(argc, argv, options)) return *exit;
    if (auto exit = LoadConfig(options, config)) return *exit;
    if (auto exit = PrepareDataDir(config)) return *exit;
    if (auto exit = FindWebBuild(config, webFiles)) return *exit;
    // Up to here a stop signal ends the process at once, which is harmless as nothing is being
    // served yet; from here on it waits for WaitForStop.
    const sigset_t stopSignals = BlockStopSignals();
    if (auto exit = StartServing(options, config, webFiles, deployment)) return *exit;
    WaitForStop(stopSignals);
    deployment->Stop();
    return 0;
}
