/*
 * Builds one service out of a store, the sign-in and the database, and puts its handlers on the
 * server's router. Parsed options reach the constructor, which settles the store and signing
 * secret, creates the sign-in, then the database that refers to it, and opens the data. The route
 * handlers and the reuse callback capture this object, so they must not run once it is gone. Both
 * ways of revoking a user end alike: their connections are signed out, then the onRevoked_
 * callback is told.
 */
#include "rtdb/RtdbService.h"

#include "auth/AdminToken.h"
#include "auth/AuthService.h"
#include "auth/SecretFile.h"
#include "rtdb/Database.h"
#include "server/Server.h"
#include "server/core/Log.h"
#include "server/core/Router.h"
#include "server/game/TurnStore.h"
#include "store/JournalStore.h"
#include "store/MemoryStore.h"

#include <chrono>
#include <cstdlib>
#include <openssl/rand.h>
#include <stdexcept>

namespace velkoda::rtdb {
namespace {

// Wall-clock time, since tokens are judged in Unix seconds: TokenCheck divides by 1000, so
// 1700000000999 becomes 1700000000.
std::int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// The game endpoint's view of the room members.
class DatabaseSeats : public server::game::SeatDirectory {
  public:
    explicit DatabaseSeats(const Database& db) : db_(db) {}
    std::optional<std::vector<std::string>> Seats(const std::string& room) override {
        return db_.SeatsOf(room);
    }

  private:
    // Borrowed, not owned: the PlayerCheck that shares this object must not be used after the
    // database is destroyed.
    const Database& db_;
};

} // namespace

std::function<std::optional<std::string>(std::string_view, std::string&)>
RtdbService::TokenCheck(const auth::AuthService& auth, bool acceptUnsignedTokens) {
    // The returned function keeps a reference to auth, which must outlive every copy of it. It
    // writes why only when it returns nothing.
    return [&auth, acceptUnsignedTokens](std::string_view token,
                                         std::string& why) -> std::optional<std::string> {
        const auto v = auth.VerifyIdToken(token, NowMs() / 1000, acceptUnsignedTokens);
        if (!v.ok) {
            why = v.error;
            return std::nullopt;
        }
        // The first claim holding a non-empty string names the user, so sub wins over user_id.
        // With sub "" and user_id "u7" the answer is "u7".
        for (const char* claim : {"sub", "user_id"})
            if (const auto it = v.claims.find(claim);
                it != v.claims.end() && it->is_string() && !it->get_ref<const std::string&>().empty()) {
                // A token can still verify after its user was revoked, so this is asked
                // separately. A revoked sub ends the check; user_id is not tried instead.
                if (auth.IsRevoked(it->get_ref<const std::string&>())) {
                    why = "user revoked";
                    return std::nullopt;
                }
                return it->get<std::string>();
            }
        why = "token names no user";
        return std::nullopt;
    };
}

server::game::PlayerCheck RtdbService::GameCheck() const {
    server::game::PlayerCheck check;
    check.uidOf = TokenCheck(*auth_, options_.testMode);
    check.seats = std::make_shared<DatabaseSeats>(*db_);
    return check;
}

void RtdbService::ConnectGame(server::Server& server, std::shared_ptr<server::game::TurnStore> localTurns) {
    server.SetPlayerCheck(GameCheck());
    // Passes a copy of the pointer, because the listener below takes over localTurns by move.
    server.SetTurnStore(localTurns);
    db_->SetSeatListener(
        [turns = std::move(localTurns)](const std::string& code, const std::vector<std::string>& uids) {
            // With two seats, a list of 0 or 1 uids clears the room's turns, while a list of 2
            // leaves them alone, so the second player's arrival does not wipe a game.
            if (uids.size() < RoomMembers::kSeats) turns->Forget(code);
        });
}

int RtdbOptions::ParseArg(int argc, char** argv, int& i, std::string& error) {
    std::string_view arg = argv[i];
    // Steps i onto the value so that the caller's loop resumes after it; when the option is the
    // last argument, i stays put and the result is null.
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    // Whole numbers lo..hi after the option.
    auto number = [&](std::size_t& into, long lo, long hi) {
        const char* v = next();
        char* end = nullptr;
        const long n = v ? std::strtol(v, &end, 10) : 0;
        // The null test comes first because end is set only when strtol ran. "12x" fails as end
        // stops at the x, "" reads as 0 and falls below lo, and a number too big for long is
        // clamped to its limit, beyond hi.
        if (!v || *end != '\0' || n < lo || n > hi) {
            error = std::string(arg) + " needs " + std::to_string(lo) + " to " + std::to_string(hi);
            return -1;
        }
        into = static_cast<std::size_t>(n);
        return 1;
    };
    if (arg == "--quota-rooms") return number(quotas.roomsPerUser, 1, 1000000);
    if (arg == "--quota-on-disconnect") return number(quotas.onDisconnectPerUser, 1, 1000000);
    if (arg == "--quota-on-disconnect-bytes") return number(quotas.onDisconnectBytesPerUser, 1, 1L << 30);
    if (arg == "--quota-listens") return number(quotas.listensPerConnection, 1, 1000000);
    if (arg == "--max-connections-per-user") return number(quotas.connectionsPerUser, 1, 1000000);
    if (arg == "--sign-ups-per-minute") return number(signUpsPerMinute, 1, 1000000);
    if (arg == "--rtdb-auth-seconds") {
        std::size_t n = 0;
        const int used = number(n, 1, 3600);
        limits.authTimeout = std::chrono::seconds(n);
        return used;
    }
    if (arg == "--store") {
        const char* v = next();
        auto choice = server::ParseStoreChoice(v ? v : "");
        if (!choice) {
            error = "--store needs " + std::string(server::kStoreChoices);
            return -1;
        }
        store = choice->kind;
        redis = std::move(choice->redis);
        return 1;
    }
    if (arg == "--rtdb-idle-seconds") {
        const char* v = next();
        // A missing value counts as 0, which the lower bound then refuses with the same message.
        int n = v ? std::atoi(v) : 0;
        if (n < 1 || n > 3600) {
            error = "--rtdb-idle-seconds needs 1 to 3600";
            return -1;
        }
        limits.idleTimeout = std::chrono::seconds(n);
        return 1;
    }
    if (arg == "--rtdb-max-connections") {
        const char* v = next();
        long n = v ? std::atol(v) : 0;
        if (n < 1 || n > 1000000) {
            error = "--rtdb-max-connections needs 1 to 1000000";
            return -1;
        }
        limits.maxConnections = static_cast<std::size_t>(n);
        return 1;
    }
    if (arg == "--rtdb-test-mode") {
        testMode = true;
        return 1;
    }
    if (arg == "--recover-damaged") {
        recoverDamaged = true;
        return 1;
    }
    // Not one of these options: i has not moved, so the caller can still try the argument
    // elsewhere.
    return 0;
}

RtdbService::RtdbService(const RtdbOptions& options, const std::filesystem::path& dataDir,
                         SharedStores shared)
    : options_(options) {
    const std::filesystem::path& dir = dataDir;
    // The default is written back into options_, so the checks below and the choice of waits in
    // Register see the store really used.
    if (options_.store.empty()) {
        options_.store = dir.empty() ? "memory" : "journal";
        if (dir.empty())
            server::Log(server::LogLevel::Warning, "no data dir: the database keeps nothing across restarts");
    }
    if (options_.store == "journal" && dir.empty())
        throw std::runtime_error("--store journal needs --data-dir");
    // Refuses both mismatches: "redis" without a tree handed in, and a tree handed in beside
    // "journal" or "memory".
    if ((options_.store == "redis") != (shared.tree != nullptr))
        throw std::runtime_error("the rooms in Redis are served by velkoda-server --role database or all");
    if (options_.store == "redis" && dir.empty())
        throw std::runtime_error("--store redis needs --data-dir: every database process there signs with "
                                 "the same auth-secret.key");
    std::string secret;
    if (shared.tree) {
        // Nothing of the rooms is kept here.
    } else if (options_.store == "memory") {
        store_ = std::make_unique<store::MemoryStore>();
        // Only a run without a folder gets a random secret. A memory store with a data dir leaves
        // it empty here and loads the kept one below, so the signing key outlasts a restart
        // although the rooms do not.
        if (dataDir.empty()) {
            secret.resize(32);
            if (RAND_bytes(reinterpret_cast<unsigned char*>(secret.data()), 32) != 1)
                throw std::runtime_error("no random bytes for the signing secret");
        }
    } else {
        store::JournalOptions journal;
        journal.recoverDamaged = options_.recoverDamaged;
        journal.warn = [](std::string_view m) { server::Log(server::LogLevel::Warning, m); };
        journal.info = [](std::string_view m) { server::Log(server::LogLevel::Info, m); };
        store_ = std::make_unique<store::JournalStore>(dir, std::move(journal));
    }
    // Still empty means no random secret was made. The checks above ensure dir is set in each of
    // those cases: journal, redis, or memory with a folder.
    if (secret.empty()) secret = auth::SecretFile::LoadOrCreate(dir);
    auth::AuthOptions authOptions;
    authOptions.signUpsPerMinute = options_.signUpsPerMinute;
    authOptions.registry = std::move(shared.sessions);
    if (!dir.empty()) {
        // Tests authOptions.registry because shared.sessions has just been moved from. A registry
        // handed in takes the place of the file in dir.
        if (!authOptions.registry) authOptions.registryFile = dir / auth::RefreshRegistry::kFileName;
        adminToken_ = auth::AdminToken::LoadOrCreate(dir);
    }
    // Must exist before the database, which is given a reference to it. As auth_ is declared ahead
    // of db_, it is also destroyed after it.
    auth_ = std::make_unique<auth::AuthService>(secret, options_.projectId, authOptions);
    DatabaseOptions dbOptions;
    dbOptions.testMode = options_.testMode;
    dbOptions.quotas = options_.quotas;
    dbOptions.logError = [](const std::string& what) { server::Log(server::LogLevel::Error, what); };
    // store_ is null when a tree was handed in, so it is dereferenced only in the other branch.
    db_ = shared.tree ? std::make_unique<Database>(std::move(shared.tree), *auth_, dbOptions)
                      : std::make_unique<Database>(*store_, *auth_, dbOptions);
    auth_->OnReuseRevoked([this](const std::string& uid) {
        server::Log(server::LogLevel::Warning,
                    "user " + uid + " revoked: an old refresh token of theirs was used again");
        db_->SignOutUser(uid);
        // Read when a revocation happens, so a callback set through OnRevoked after construction
        // is still reached.
        if (onRevoked_) onRevoked_(uid);
    });
    try {
        db_->Open();
    } catch (const store::DamagedStore& e) {
        throw std::runtime_error(
            std::string(e.what()) +
            ". Nothing was changed. To start anyway with every readable record, keeping a "
            "copy of the damaged file, start with --recover-damaged.");
    }
    // Only now, with the start sure, is the sign-in's file rewritten.
    for (const auto& note : auth_->CompactRegistry())
        server::Log(server::LogLevel::Warning, note);
    server::Log(server::LogLevel::Info,
                "database store: " + db_->DescribeStore() +
                    (options_.testMode ? " (TEST MODE: unsigned tokens accepted)" : ""));
}

RtdbService::~RtdbService() {
    Shutdown();
}

void RtdbService::Shutdown() {
    // Runs again from the destructor after an explicit call, so DetachAll has to tolerate a second
    // call.
    if (db_) db_->DetachAll();
}

void RtdbService::Register(server::Router& router) {
    AddSocketRoute(router, "/.ws", *db_, options_.limits);
    auto signIn = [this](const server::HttpRequest& req) {
        auto a = auth_->Handle(req.method, req.target, req.body, NowMs(), req.peer);
        server::HttpResponse res;
        res.status = a.status;
        res.contentType = "application/json; charset=utf-8";
        res.body = std::move(a.body);
        res.headers = std::move(a.headers);
        return res;
    };
    // A registry in Redis makes the sign-in wait for it: off the I/O threads.
    const auto waits = options_.store == "redis" ? server::HandlerWaits::MayWait : server::HandlerWaits::No;
    router.AddRoute("*", "/identitytoolkit.googleapis.com", signIn, waits);
    router.AddRoute("*", "/securetoken.googleapis.com", signIn, waits);
    router.AddMetrics([this] {
        return Metrics::Text(db_->GetStats()) + db_->Refusals().Text() + auth_->Refusals().Text();
    });
    router.AddRoute(
        "POST", "/admin/revoke-user", [this](const server::HttpRequest& req) { return RevokeUser(req); },
        waits);
}

server::HttpResponse RtdbService::RevokeUser(const server::HttpRequest& req) {
    std::string_view given = req.Header("Authorization");
    // Drops the 7 characters of "Bearer " when present; a header holding the bare token is
    // compared as it stands.
    if (given.rfind("Bearer ", 0) == 0) given.remove_prefix(7);
    if (!auth::AdminToken::Matches(adminToken_, given)) {
        server::Log(server::LogLevel::Warning,
                    "admin request from " + req.remote + " refused: bad admin token");
        return server::HttpResponse::Text(401, "admin token required\n");
    }
    // The body is the uid alone, or uid=<uid> as a form.
    std::string uid = req.body;
    if (uid.rfind("uid=", 0) == 0) uid.erase(0, 4);
    // A body read from a file or typed in a shell often ends in a line break, which the character
    // check would refuse: "uid=ab12\r\n" becomes "ab12".
    while (!uid.empty() && (uid.back() == '\n' || uid.back() == '\r'))
        uid.pop_back();
    // The uid goes into log lines and the callback, so only 1 to 128 letters, digits, hyphens and
    // underscores pass; spaces and inner line breaks do not.
    const bool plain =
        !uid.empty() && uid.size() <= 128 &&
        uid.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_") ==
            std::string::npos;
    if (!plain) return server::HttpResponse::Text(400, "body must be uid=<user id>\n");
    // Stored before anyone is signed out: otherwise a cut client could return with a token not yet
    // refused. On failure nobody is signed out and the operator can repeat the request.
    if (!auth_->Revoke(uid)) return server::HttpResponse::Text(503, "revocation not stored\n");
    const std::size_t signedOut = db_->SignOutUser(uid);
    if (onRevoked_) onRevoked_(uid);
    server::Log(server::LogLevel::Info, "user " + uid + " revoked by the operator; " +
                                            std::to_string(signedOut) + " connection(s) signed out");
    // For a user with two open connections the answer is {"revoked":"ab12","signedOut":2}; a count
    // of 0 is still a success, as the revocation is stored.
    return server::HttpResponse::Json(200, nlohmann::json{{"revoked", uid}, {"signedOut", signedOut}}.dump());
}

} // namespace velkoda::rtdb
