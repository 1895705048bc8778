// velkoda-server: the online backend on one port.
#include "rtdb/RtdbService.h"
#include "server/ServerConfig.h"
#include "server/ServerRoles.h"
#include "server/core/Log.h"
#include "server/web/StaticFiles.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <optional>
#include <pthread.h>
#include <string>
#include <string_view>

namespace {

constexpr const char* kVersion = "1.0.0";

constexpr const char* kUsage = R"(Usage: velkoda-server [options]

The Velkoda online backend: the game endpoint POST /Velkoda/default.php,
GET /healthz and the game for the browser at / on one HTTP port.

Options:
  --listen HOST:PORT   IP address and port to listen on (default 127.0.0.1:8765;
                       port 0 = any free port)
  --config FILE        settings file (TOML); options given here win over it
  --data-dir DIR       directory for stored state (created when missing)
  --threads N          I/O threads (default: one per core, at most 8)
  --max-connections N  open sockets in all (default: the open-file limit less a reserve)
  --max-connections-per-peer N  open sockets from one address (default 256)
  --header-timeout-seconds N    time for a request head to arrive (default 5)
  --tls-cert FILE --tls-key FILE  speak TLS (https://, wss://) on the port, with
                       this certificate chain and private key (PEM)
  --role all|game|database
                       what this process runs (default all): game = the game
                       endpoint alone (turns and seats in the Redis turn store,
                       the database's auth-secret.key in --data-dir);
                       database = the database and sign-in, publishing seats
                       to the Redis turn store when one is set
  --web-root DIR       the browser build to serve at / (default: the web
                       folder installed beside the program, when there is one)
  --help               show this text
  --version            show the version

SIGTERM or SIGINT stops the server. Exit codes: 0 stopped normally,
1 could not start, 2 bad command line or config.
)";

int UsageError(const std::string& message) {
    std::cerr << "velkoda-server: " << message << "\nTry 'velkoda-server --help'.\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    using namespace velkoda::server;
    std::optional<std::string> listen, configFile, dataDir, roleText, tlsCert, tlsKey, webRoot;
    // Numeric server options, applied over the config file.
    struct NumberOption {
        const char* name;
        long lo, hi;
        std::optional<long> value;
    };
    NumberOption threads{"--threads", 1, 64, {}}, maxConnections{"--max-connections", 1, 10000000, {}},
        perPeer{"--max-connections-per-peer", 1, 10000000, {}},
        headerTimeout{"--header-timeout-seconds", 1, 300, {}};
    NumberOption* numberOptions[] = {&threads, &maxConnections, &perPeer, &headerTimeout};
    velkoda::rtdb::RtdbOptions rtdbOptions;
    std::string rtdbError;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&](std::optional<std::string>& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage << "\nDatabase options:\n" << velkoda::rtdb::RtdbOptions::kUsage;
            return 0;
        } else if (arg == "--version") {
            std::cout << "velkoda-server " << kVersion << "\n";
            return 0;
        } else if (arg == "--listen") {
            if (!value(listen)) return UsageError("--listen needs HOST:PORT");
        } else if (arg == "--config") {
            if (!value(configFile)) return UsageError("--config needs a file");
        } else if (arg == "--data-dir") {
            if (!value(dataDir)) return UsageError("--data-dir needs a directory");
        } else if (arg == "--web-root") {
            if (!value(webRoot)) return UsageError("--web-root needs a directory");
        } else if (arg == "--tls-cert") {
            if (!value(tlsCert)) return UsageError("--tls-cert needs a file");
        } else if (arg == "--tls-key") {
            if (!value(tlsKey)) return UsageError("--tls-key needs a file");
        } else if (auto it = std::find_if(std::begin(numberOptions), std::end(numberOptions),
                                          [&](const NumberOption* o) { return arg == o->name; });
                   it != std::end(numberOptions)) {
            NumberOption& o = **it;
            char* end = nullptr;
            const long n = i + 1 < argc ? std::strtol(argv[i + 1], &end, 10) : 0;
            if (i + 1 >= argc || *end != '\0' || n < o.lo || n > o.hi)
                return UsageError(std::string(o.name) + " needs a whole number from " + std::to_string(o.lo) +
                                  " to " + std::to_string(o.hi));
            o.value = n;
            ++i;
        } else if (arg == "--role") {
            if (!value(roleText) || !ParseRole(*roleText))
                return UsageError("--role needs all, game or database");
        } else if (const int used = rtdbOptions.ParseArg(argc, argv, i, rtdbError); used != 0) {
            if (used < 0) return UsageError(rtdbError);
        } else {
            return UsageError("unknown option '" + std::string(arg) + "'");
        }
    }

    ServerConfig config;
    try {
        if (configFile) config = LoadServerConfig(*configFile);
    } catch (const ConfigError& e) {
        std::cerr << "velkoda-server: bad config: " << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "velkoda-server: bad config " << *configFile << ": " << e.what() << "\n";
        return 2;
    }
    if (listen) {
        const auto address = ParseListenAddress(*listen);
        if (!address)
            return UsageError("--listen must be IP:PORT (e.g. 127.0.0.1:8765), got '" + *listen + "'");
        config.host = address->first;
        config.port = address->second;
    }
    if (dataDir) config.dataDir = *dataDir;
    if (tlsCert) config.tls.certFile = *tlsCert;
    if (tlsKey) config.tls.keyFile = *tlsKey;
    if (config.tls.certFile.empty() != config.tls.keyFile.empty())
        return UsageError("--tls-cert and --tls-key go together");
    if (threads.value) config.http.threads = static_cast<unsigned>(*threads.value);
    if (maxConnections.value) config.http.maxConnections = static_cast<std::size_t>(*maxConnections.value);
    if (perPeer.value) config.http.maxPerPeer = static_cast<std::size_t>(*perPeer.value);
    if (headerTimeout.value) config.http.headerTimeout = std::chrono::seconds(*headerTimeout.value);
    if (!config.dataDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(config.dataDir, ec);
        if (ec || !std::filesystem::is_directory(config.dataDir)) {
            std::cerr << "velkoda-server: cannot use data directory '" << config.dataDir
                      << "': " << ec.message() << "\n";
            return 2;
        }
    }
    if (webRoot) config.webRoot = *webRoot;
    // The database's store: the command line wins over the config file.
    if (rtdbOptions.store.empty()) {
        rtdbOptions.store = config.database.store;
        rtdbOptions.redis = config.database.redis;
    }
    std::optional<velkoda::server::web::StaticFiles> webFiles;
    try {
        if (!config.webRoot.empty()) {
            webFiles.emplace(config.webRoot);
        } else {
            std::error_code ec;
            const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
            if (!ec)
                if (const auto installed =
                        velkoda::server::web::StaticFiles::InstalledRoot(program.parent_path()))
                    webFiles.emplace(*installed);
        }
    } catch (const std::exception& e) {
        std::cerr << "velkoda-server: " << e.what() << "\n";
        return 2;
    }

    // Block the stop signals before any thread starts, so every thread inherits
    // the mask and only sigwait below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    std::unique_ptr<Deployment> deployment;
    try {
        deployment =
            std::make_unique<Deployment>(roleText ? *ParseRole(*roleText) : Role::All, config, rtdbOptions);
        if (webFiles) {
            webFiles->Register(deployment->Routes());
            Log(LogLevel::Info, "serving the web build from " + webFiles->Root().string());
        }
        const auto port = deployment->Start();
        // One line on stdout for scripts that start the server on port 0.
        std::cout << "velkoda-server listening on " << config.host << ":" << port << std::endl;
    } catch (const std::exception& e) {
        std::cerr << "velkoda-server: " << e.what() << "\n";
        return 1;
    }

    int received = 0;
    sigwait(&stopSignals, &received);
    Log(LogLevel::Info,
        std::string("received ") + (received == SIGTERM ? "SIGTERM" : "SIGINT") + ", stopping");
    deployment->Stop();
    return 0;
}
