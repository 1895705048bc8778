#include "server/Server.h"

#include "server/core/HttpService.h"
#include "server/core/Log.h"

#include <stdexcept>

namespace velkoda::server {

struct Server::Impl {
    Router router;
    std::unique_ptr<HttpService> http;
    std::uint16_t port = 0;
    bool builtinsAdded = false;
};

Server::Server() : impl_(std::make_unique<Impl>()) {}

Server::~Server() { Stop(); }

Router& Server::Routes() { return impl_->router; }

void Server::SetTurnStore(std::shared_ptr<game::TurnStore>) {}

std::uint16_t Server::Start(const ServerConfig& config) {
    if (impl_->http) throw std::runtime_error("server already started");
    if (!impl_->builtinsAdded) {
        impl_->router.AddRoute("GET", "/healthz", [](const HttpRequest&) { return HttpResponse::Text(200, "ok\n"); });
        impl_->builtinsAdded = true;
    }
    auto http = std::make_unique<HttpService>(impl_->router, config.http);
    impl_->port = http->Start(config.host, config.port);
    impl_->http = std::move(http);
    Log(LogLevel::Info, "listening on " + config.host + ":" + std::to_string(impl_->port));
    return impl_->port;
}

void Server::Stop() {
    if (!impl_ || !impl_->http) return;
    impl_->http->Stop();
    impl_->http.reset();
    Log(LogLevel::Info, "stopped");
}

bool Server::Running() const { return impl_->http != nullptr; }

std::uint16_t Server::Port() const { return impl_->port; }

} // namespace velkoda::server
