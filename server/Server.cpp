/*
 * Runs an HTTP service over one router and lets it be started, stopped and started again. Routes,
 * turn store, player check and readiness checks are set first; Start then adds the built-in routes
 * once, builds a new game endpoint from the config and binds the port last, so the endpoint exists
 * before the first request. The router, the store and the refusal counters outlive a Stop and
 * serve the next Start too.
 */
#include "server/Server.h"

#include "protocol/GameServerProtocol.h"
#include "server/core/HttpService.h"
#include "server/core/Log.h"
#include "server/game/GameEndpoint.h"
#include "server/game/InMemoryTurnStore.h"
#include "server/game/PlayerCheck.h"

#include <mutex>
#include <stdexcept>

namespace velkoda::server {

// The built-in route handlers hold a raw pointer to this object. It stays valid because Impl is
// allocated once per Server and Stop drops the HTTP service before Impl goes.
struct Server::Impl {
    Router router;
    std::shared_ptr<game::TurnStore> store;
    game::PlayerCheck check;
    std::shared_ptr<game::GameEndpoint> game; // replaced on each Start
    std::shared_ptr<Counters> gameRefusals = game::GameEndpoint::NewRefusalCounters();
    std::mutex gameMutex;
    std::unique_ptr<HttpService> http;
    std::uint16_t port = 0;
    bool builtinsAdded = false;
    std::vector<std::function<std::string()>> readiness;
};

Server::Server() : impl_(std::make_unique<Impl>()) {}

Server::~Server() {
    // The order matters: readiness is declared after http and would otherwise be destroyed first,
    // while /readyz could still be walking it.
    Stop();
}

Router& Server::Routes() {
    return impl_->router;
}

void Server::SetTurnStore(std::shared_ptr<game::TurnStore> store) {
    impl_->store = std::move(store);
}

void Server::SetPlayerCheck(const game::PlayerCheck& check) {
    impl_->check = check;
}

void Server::AddReadinessCheck(std::function<std::string()> notReadyBecause) {
    // Call before Start, since /readyz walks this list without a lock.
    impl_->readiness.push_back(std::move(notReadyBecause));
}

std::uint16_t Server::Start(const ServerConfig& config) {
    if (impl_->http) throw std::runtime_error("server already started");
    if (!impl_->builtinsAdded) {
        impl_->router.AddRoute("GET", "/healthz",
                               [](const HttpRequest&) { return HttpResponse::Text(200, "ok\n"); });
        Impl* impl = impl_.get();
        impl_->router.AddRoute("GET", "/readyz", [impl](const HttpRequest&) {
            std::string why;
            // Runs every check instead of stopping at the first failure, so the 503 names all
            // reasons, joined like "a; b".
            for (const auto& check : impl->readiness)
                if (auto reason = check(); !reason.empty()) why += (why.empty() ? "" : "; ") + reason;
            if (why.empty()) return HttpResponse::Text(200, "ready\n");
            return HttpResponse::Text(503, "not ready: " + why + "\n");
        });
        impl_->router.AddRoute("GET", "/metrics", [impl](const HttpRequest&) {
            HttpResponse res;
            res.contentType = "text/plain; version=0.0.4; charset=utf-8";
            res.body = impl->router.MetricsText();
            return res;
        });
        if (config.serveGame) impl_->router.AddMetrics([impl] { return impl->gameRefusals->Text(); });
        if (config.serveGame)
            impl_->router.AddRoute(
                "POST", std::string(online::kGameServerPath),
                [impl](const HttpRequest& request) {
                    std::shared_ptr<game::GameEndpoint> endpoint;
                    {
                        // Only the pointer copy is under the lock, so requests do not queue behind
                        // each other here, and the copy keeps the endpoint alive until Handle
                        // returns.
                        std::lock_guard lock(impl->gameMutex);
                        endpoint = impl->game;
                    }
                    if (!endpoint) return HttpResponse::Text(503, "game endpoint not running\n");
                    return endpoint->Handle(request);
                },
                impl_->store && impl_->store->MayWait() ? HandlerWaits::MayWait : HandlerWaits::No);
        impl_->builtinsAdded = true;
    }
    if (config.serveGame) {
        // A store given through SetTurnStore wins over the config. A Redis address without such a
        // store is refused rather than replaced by private memory. The store made here is kept, so
        // a later Start reuses it along with its first max_rooms.
        if (!impl_->store) {
            if (config.game.redis)
                throw std::runtime_error("[game] turn_store redis://" + config.game.redis->ToString() +
                                         " is served by velkoda-server, not by this program");
            impl_->store = std::make_shared<game::InMemoryTurnStore>(config.game.maxRooms);
        }
        std::lock_guard lock(impl_->gameMutex);
        impl_->game = std::make_shared<game::GameEndpoint>(config.game, impl_->store, impl_->check,
                                                           ClockSource{}, impl_->gameRefusals);
        Log(LogLevel::Info, "game endpoint: turns in " + impl_->store->Describe() +
                                (impl_->check.Usable() ? "; players checked by ID token and seat"
                                                       : "; no ID token checks here") +
                                (config.game.allowUnsigned ? "; unsigned requests allowed (old games)" : ""));
    }
    // Held locally until the port is bound: if Start throws, impl_->http stays null, Running stays
    // false and Start may be called again.
    auto http = std::make_unique<HttpService>(impl_->router, config.http, config.tls);
    impl_->port = http->Start(config.host, config.port);
    Log(LogLevel::Info, "listening on " + config.host + ":" + std::to_string(impl_->port) +
                            (http->Tls() ? " (TLS)" : "") + ", " + std::to_string(http->Threads()) +
                            " I/O threads, up to " + std::to_string(http->ConnectionCap()) + " connections");
    impl_->http = std::move(http);
    return impl_->port;
}

void Server::Stop() {
    if (!impl_ || !impl_->http) return;
    impl_->http->Stop();
    impl_->http.reset();
    Log(LogLevel::Info, "stopped");
}

bool Server::Running() const {
    return impl_->http != nullptr;
}

std::uint16_t Server::Port() const {
    // 0 until a Start has succeeded; after Stop it still gives the last bound port.
    return impl_->port;
}

} // namespace velkoda::server
