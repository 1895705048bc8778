/*
 * Runs the game's own server inside the game process when the database address is on this machine
 * and nobody answers there. StartIfNeeded checks the address, probes the port, then wires the
 * database service and the server together and starts them. The two objects are set together or
 * are both null.
 */
#include "app/EmbeddedServer.h"

#include "platform/net/WsUrl.h"
#include "rtdb/RtdbService.h"
#include "server/Server.h"
#include "server/core/Log.h"
#include "server/game/InMemoryTurnStore.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace velkoda {

// Constructor and destructor are defined here because the header only forward-declares the two
// owned types, and unique_ptr needs them complete.
EmbeddedServer::EmbeddedServer() = default;

// The database service shuts down while the server still exists, then the server stops. Both
// pointers are null if nothing was started.
EmbeddedServer::~EmbeddedServer() {
    if (rtdb_) rtdb_->Shutdown();
    if (server_) server_->Stop();
}

bool EmbeddedServer::IsLoopbackHost(const std::string& host) {
    if (host == "localhost" || host == "::1") return true;
    in_addr address{};
    return inet_pton(AF_INET, host.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

bool EmbeddedServer::SomethingAnswers(const std::string& host, std::uint16_t port,
                                      std::chrono::milliseconds wait) {
    const bool v6 = host == "::1";
    const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    int rc = -1;
    if (v6) {
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(port);
        a.sin6_addr = in6addr_loopback;
        rc = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    } else {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        inet_pton(AF_INET, host == "localhost" ? "127.0.0.1" : host.c_str(), &a.sin_addr);
        rc = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    bool answered = rc == 0;
    if (rc != 0 && errno == EINPROGRESS) {
        // The connect is still under way. A refused connection makes the socket ready as well, so
        // SO_ERROR tells success from failure; a timeout leaves `answered` false.
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, static_cast<int>(wait.count())) == 1) {
            int error = 0;
            socklen_t len = sizeof error;
            answered = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
        }
    }
    ::close(fd);
    return answered;
}

bool EmbeddedServer::StartIfNeeded(const std::string& databaseUrl, const std::string& dataDir,
                                   const std::string& envelopePassword, std::string& note) {
    const auto url = net::WsUrl::Parse(databaseUrl);
    if (!url || url->tls || !IsLoopbackHost(url->host)) return false; // a real deployment: not ours to run
    // Whoever already holds the port serves this game too. `note` stays untouched on these early
    // returns.
    if (SomethingAnswers(url->host, url->port, std::chrono::milliseconds(300))) return false;
    try {
        server::SetLogLevel(server::LogLevel::Warning);
        rtdb::RtdbOptions options;
        options.store = "memory"; // rooms are short-lived; the signing secret stays in the data folder
        const auto dir =
            dataDir.empty() ? std::filesystem::path() : std::filesystem::path(dataDir) / "server";
        if (!dir.empty()) std::filesystem::create_directories(dir);
        rtdb_ = std::make_unique<rtdb::RtdbService>(options, dir);
        server_ = std::make_unique<server::Server>();
        rtdb_->Register(server_->Routes());
        server::ServerConfig config;
        // The same address SomethingAnswers probes for "localhost", so probe and server agree.
        config.host = url->host == "localhost" ? "127.0.0.1" : url->host;
        config.port = url->port;
        config.dataDir = dir.string();
        config.game.password = envelopePassword;
        rtdb_->ConnectGame(*server_, std::make_shared<server::game::InMemoryTurnStore>(config.game.maxRooms));
        server_->Start(config);
        note = "started the built-in server on " + url->HostHeader();
        return true;
    } catch (const std::exception& e) {
        // Another copy of the game may have taken the port a moment ago: it serves us too.
        note = std::string("the built-in server did not start: ") + e.what();
        // Server first: its routes use the database service.
        server_.reset();
        rtdb_.reset();
        return false;
    }
}

bool EmbeddedServer::Running() const {
    return server_ && server_->Running();
}
// 0 while there is no server.
std::uint16_t EmbeddedServer::Port() const {
    return server_ ? server_->Port() : 0;
}

} // namespace velkoda
