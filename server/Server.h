#pragma once
// velkoda-server as a library: the same server the program runs, startable
// in-process (the game's embedded default, tests on loopback).
//
//   velkoda::server::Server server;
//   server.Routes().AddRoute("GET", "/hello", ...);   // optional, before Start
//   const auto port = server.Start(config);            // port 0 -> a free port
//   ...
//   server.Stop();
//
// Built-in routes: GET /healthz (the process answers), GET /readyz (it can
// serve: every readiness check passes), GET /metrics, POST
// /Velkoda/default.php (the game endpoint, unless config.serveGame is off).
#include "server/ServerConfig.h"
#include "server/core/Router.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velkoda::server {

namespace game {
class TurnStore;
struct PlayerCheck;
} // namespace game

class Server {
  public:
    Server();
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Other modules register their HTTP and WebSocket routes here before Start.
    Router& Routes();

    // The store of the rooms' turn state; several servers may share one.
    // Default: a private in-memory store made at Start.
    void SetTurnStore(std::shared_ptr<game::TurnStore> store);

    // How the game endpoint tells who asks (ID tokens, seats). Without it only
    // unsigned requests can be served, and only with [game] allow_unsigned.
    void SetPlayerCheck(const game::PlayerCheck& check);

    // Something the process needs to serve (a shared store): the check
    // returns why it cannot serve now, or "" when it can. It must answer at
    // once, from what is already known, never by asking over the network.
    void AddReadinessCheck(std::function<std::string()> notReadyBecause);

    // Binds, starts serving and returns the bound port. Throws
    // std::runtime_error (cannot bind, already started).
    std::uint16_t Start(const ServerConfig& config);
    void Stop();

    bool Running() const;
    std::uint16_t Port() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace velkoda::server
