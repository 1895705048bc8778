#pragma once
// The database and the sign-in endpoints as one module of velkoda-server:
// owns the store, the token service and the Database, and registers
//   /.ws                                    the database WebSocket
//   /identitytoolkit.googleapis.com/...     anonymous sign-up and lookup
//   /securetoken.googleapis.com/...         token refresh
//   GET /metrics                            Prometheus text
//   POST /admin/revoke-user                 the operator revokes a user (admin token)
// on the server's router. Declare it before the Server and call Shutdown
// before stopping the server.
#include "rtdb/Database.h"
#include "rtdb/SocketSession.h"
#include "server/ServerConfig.h"
#include "server/game/PlayerCheck.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace velkoda::server {
class Router;
struct HttpRequest;
struct HttpResponse;
class Server;
namespace game {
class TurnStore;
}
} // namespace velkoda::server
namespace velkoda::auth {
class AuthService;
class SessionRegistry;
} // namespace velkoda::auth
namespace velkoda::store {
class Store;
}

namespace velkoda::rtdb {

class Database;

struct RtdbOptions {
    // "journal", "memory" or "redis"; unset means journal when there is a
    // data folder, and memory (with a warning) when the server keeps nothing
    // on disk.
    std::string store;
    std::optional<server::RedisAddress> redis; // store "redis": where
    bool testMode = false;                     // accept unsigned tokens and "owner"
    bool recoverDamaged = false;               // start despite damaged stored files, keeping copies of them
    std::string projectId = "velkoda";
    SessionLimits limits;
    Quotas quotas;
    std::size_t signUpsPerMinute = 30;

    // Reads one of the database's command-line options at argv[i] (advancing
    // i past its value). Returns 0 when the option is not ours, 1 when it was
    // read, -1 on a bad value (error says why).
    int ParseArg(int argc, char** argv, int& i, std::string& error);
    static constexpr const char* kUsage =
        "  --store journal|memory|redis://HOST:PORT/DB\n"
        "                          where the database keeps its data (default: journal in --data-dir;\n"
        "                          without a data dir, memory; redis: the rooms shared by several\n"
        "                          database processes, see docs/scaling.md)\n"
        "  --rtdb-idle-seconds N   ping a database connection quiet for N/2 seconds and drop it\n"
        "                          when nothing came for N (default 8)\n"
        "  --rtdb-auth-seconds N   close a database connection without a valid credential\n"
        "                          after N seconds (default 5)\n"
        "  --rtdb-max-connections N  refuse database connections beyond N (default 20000)\n"
        "  --quota-rooms N         rooms one user may hold a seat in (default 10)\n"
        "  --quota-on-disconnect N on-disconnect writes per user (default 16)\n"
        "  --quota-on-disconnect-bytes N  their total size per user (default 65536)\n"
        "  --quota-listens N       listens per database connection (default 64)\n"
        "  --max-connections-per-user N  database connections signed in as one user (default 4)\n"
        "  --sign-ups-per-minute N new users per client address per minute (default 30)\n"
        "  --rtdb-test-mode        accept unsigned tokens and \"owner\" (tests only; never in production)\n"
        "  --recover-damaged       start even if the journal or snapshot is damaged: every readable\n"
        "                          record is used and the damaged files are kept as <name>.damaged-<time>\n";
};

// The stores a deployment hands in when the rooms live elsewhere (Redis).
struct SharedStores {
    std::unique_ptr<TreeStore> tree;
    std::shared_ptr<auth::SessionRegistry> sessions; // the sign-in's users
};

class RtdbService {
  public:
    // With no data dir nothing is kept on disk: a memory store and a fresh
    // signing secret each run. Throws when the store cannot be opened.
    // shared.tree, when given, holds the rooms instead of a journal.
    RtdbService(const RtdbOptions& options, const std::filesystem::path& dataDir, SharedStores shared = {});
    ~RtdbService();

    void Register(server::Router& router);
    void Shutdown();
    Database& Db() { return *db_; }
    auth::AuthService& Auth() { return *auth_; }
    // Called on the thread that revoked uid (the operator's request, or a
    // refresh token used twice), after the revocation is stored here.
    void OnRevoked(std::function<void(const std::string& uid)> fn) { onRevoked_ = std::move(fn); }

    // The game endpoint's check of who asks, on this process's sign-in and
    // room members. The service must outlive the server that uses it.
    server::game::PlayerCheck GameCheck() const;
    // Runs the server's game endpoint on this process's sign-in and room
    // members, with turns in a store of this process: a room's turn state is
    // forgotten when the room begins (its first seat is taken) and when it ends.
    void ConnectGame(server::Server& server, std::shared_ptr<server::game::TurnStore> localTurns);
    // The ID token check alone, for a game endpoint that runs apart from the
    // database (it holds the same signing secret).
    static std::function<std::optional<std::string>(std::string_view, std::string&)>
    TokenCheck(const auth::AuthService& auth, bool acceptUnsignedTokens);

  private:
    server::HttpResponse RevokeUser(const server::HttpRequest& req);

    RtdbOptions options_;
    std::string adminToken_; // empty without a data folder: the admin routes refuse everyone
    std::unique_ptr<store::Store> store_;
    std::unique_ptr<auth::AuthService> auth_;
    std::unique_ptr<Database> db_;
    std::function<void(const std::string&)> onRevoked_;
};

} // namespace velkoda::rtdb
