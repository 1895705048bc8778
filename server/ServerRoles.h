#pragma once
// What one velkoda-server process runs, by role:
//   all       the database, the sign-in and the game endpoint (the default)
//   database  the database and the sign-in; with a Redis turn store it
//             publishes every room's seats there for the game role
//   game      the game endpoint alone: turns and seats in Redis, ID tokens
//             checked with the database role's signing secret (a copy of its
//             auth-secret.key in this process's data folder)
// Several game processes behind a load balancer share one Redis.
#include "rtdb/RtdbService.h"
#include "server/Server.h"
#include "server/ServerConfig.h"

#include <memory>
#include <optional>
#include <string_view>

namespace velkoda::auth {
class AuthService;
}
namespace velkoda::server::redis {
class RedisSeatPublisher;
class RedisRevocations;
class RedisSessionRegistry;
} // namespace velkoda::server::redis

namespace velkoda::server {

enum class Role { All, Game, Database };
std::optional<Role> ParseRole(std::string_view text);

class Deployment {
  public:
    // Opens what the role needs. Throws std::runtime_error with a message for
    // the operator (a missing secret, a role that needs Redis without it).
    Deployment(Role role, const ServerConfig& config, const rtdb::RtdbOptions& options);
    ~Deployment();

    // Other routes (the web build) go here before Start.
    Router& Routes() { return server_.Routes(); }

    std::uint16_t Start(); // the bound port
    void Stop();

  private:
    Role role_;
    ServerConfig config_;
    std::unique_ptr<rtdb::RtdbService> rtdb_;
    std::unique_ptr<auth::AuthService> auth_; // the game role's own token check
    std::unique_ptr<redis::RedisSeatPublisher> publisher_;
    std::shared_ptr<redis::RedisRevocations> revocations_;
    std::shared_ptr<redis::RedisSessionRegistry> sessions_; // the sign-in's users, with the rooms in Redis
    Server server_;
};

} // namespace velkoda::server
