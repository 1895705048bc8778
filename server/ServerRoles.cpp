#include "server/ServerRoles.h"

#include "auth/AuthService.h"
#include "auth/SecretFile.h"
#include "rtdb/Database.h"
#include "server/core/Log.h"
#include "server/game/InMemoryTurnStore.h"
#include "server/redis/RedisRevocations.h"
#include "server/redis/RedisSeatDirectory.h"
#include "server/redis/RedisSeatPublisher.h"
#include "server/redis/RedisSessionRegistry.h"
#include "server/redis/RedisTreeStore.h"
#include "server/redis/RedisTurnStore.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace velkoda::server {

std::optional<Role> ParseRole(std::string_view text) {
    if (text == "all") return Role::All;
    if (text == "game") return Role::Game;
    if (text == "database") return Role::Database;
    return std::nullopt;
}

namespace {
// A revocation is published while an ID token made before it can still be
// valid, and a few minutes more for clocks that differ a little.
std::chrono::seconds RevocationLife() {
    return std::chrono::seconds(auth::AuthService::kIdTokenSeconds + 300);
}
} // namespace

Deployment::Deployment(Role role, const ServerConfig& config, const rtdb::RtdbOptions& options)
    : role_(role), config_(config) {
    const auto& redisAt = config_.game.redis;
    std::shared_ptr<redis::RedisClient> turns;
    const auto& turnsAddress = redisAt ? redisAt : options.redis;
    if (turnsAddress && role_ != Role::Database) {
        // One connection for each worker thread that answers game requests.
        turns = std::make_shared<redis::RedisClient>(*turnsAddress, std::max(config_.http.waitThreads, 1u));
        // A game request needs Redis: a balancer should send it elsewhere while Redis is away.
        server_.AddReadinessCheck([turns] {
            return turns->Available() ? std::string()
                                      : "redis " + turns->Address().ToString() + " does not answer";
        });
    }

    if (role_ == Role::Game) {
        if (!redisAt)
            throw std::runtime_error(
                "--role game needs [game] turn_store = \"redis://HOST:PORT/DB\": the turns "
                "and the seats it checks live there");
        const std::filesystem::path dir = config_.dataDir;
        if (dir.empty() || !std::filesystem::exists(dir / auth::SecretFile::kFileName))
            throw std::runtime_error(
                std::string("--role game checks ID tokens with the database role's signing "
                            "secret: copy its ") +
                auth::SecretFile::kFileName + " into --data-dir");
        auth_ = std::make_unique<auth::AuthService>(auth::SecretFile::LoadOrCreate(dir), options.projectId);
        auto store = std::make_shared<redis::RedisTurnStore>(turns, config_.game.roomIdle);
        game::PlayerCheck check;
        // A user the database role revoked is refused here at once, not only
        // when the ID token runs out. When Redis is away the seat lookup that
        // follows refuses the request anyway (busy).
        revocations_ = std::make_shared<redis::RedisRevocations>(turns, RevocationLife());
        check.uidOf = [tokens = rtdb::RtdbService::TokenCheck(*auth_, options.testMode),
                       revoked = revocations_](std::string_view token, std::string& why) {
            auto uid = tokens(token, why);
            if (uid && revoked->IsRevoked(*uid).value_or(false)) {
                why = "user revoked";
                return std::optional<std::string>();
            }
            return uid;
        };
        check.seats = std::make_shared<redis::RedisSeatDirectory>(turns);
        check.seatedTurns = store; // seats and turns side by side: one step checks both
        server_.SetPlayerCheck(check);
        server_.SetTurnStore(store);
        return;
    }

    rtdb::SharedStores shared;
    if (options.store == "redis") {
        // The rooms in Redis: the turns and the seats of a game endpoint here
        // are there too, so every process sees the same.
        if (!options.redis) throw std::runtime_error("--store redis needs redis://HOST:PORT/DB");
        if (redisAt && redisAt->ToString() != options.redis->ToString())
            throw std::runtime_error("[game] turn_store must be the Redis of [database] store (" +
                                     options.redis->ToString() + "): the seats the turns check live there");
        config_.game.redis = options.redis;
        auto tree = std::make_unique<redis::RedisTreeStore>(*options.redis);
        redis::RedisTreeStore* rooms = tree.get();
        shared.tree = std::move(tree);
        sessions_ = std::make_shared<redis::RedisSessionRegistry>(*options.redis);
        shared.sessions = sessions_;
        // Kept in Redis, these need it: a balancer sends the phones elsewhere while it is away.
        server_.AddReadinessCheck([rooms, sessions = sessions_] {
            return rooms->Ready() && sessions->Connected()
                       ? std::string()
                       : "redis " + rooms->Client()->Address().ToString() + " does not answer";
        });
    }
    rtdb::RtdbOptions withMemory = options;
    withMemory.limits.clientMemoryBytes = config_.clientMemoryMiB << 20;
    rtdb_ = std::make_unique<rtdb::RtdbService>(withMemory, config_.dataDir, std::move(shared));
    if (sessions_) {
        sessions_->CheckSecret(rtdb_->Auth().SecretFingerprint());
        // A user revoked on any database process is signed out here too.
        sessions_->OnRevoked([&db = rtdb_->Db()](const std::string& uid) { db.SignOutUser(uid); });
    }
    rtdb_->Register(server_.Routes());
    if (role_ == Role::Database) config_.serveGame = false;
    const auto& turnsAt = config_.game.redis;
    if (!turnsAt) {
        if (role_ == Role::All)
            rtdb_->ConnectGame(server_, std::make_shared<game::InMemoryTurnStore>(config_.game.maxRooms));
        else
            Log(LogLevel::Warning,
                "--role database without a Redis turn store: no game endpoint can check seats");
        return;
    }
    rtdb::Database& db = rtdb_->Db();
    if (options.store != "redis") {
        // Seats go to Redis for game processes elsewhere; this process's own
        // game endpoint reads them here, where they are made.
        publisher_ = std::make_unique<redis::RedisSeatPublisher>(
            std::make_shared<redis::RedisClient>(*turnsAt, 1), config_.game.roomIdle, [&db] {
                redis::RedisSeatPublisher::Seats all;
                const auto json = db.AllSeats();
                for (auto it = json.begin(); it != json.end(); ++it)
                    if (it.value().is_array()) all[it.key()] = it.value().get<std::vector<std::string>>();
                return all;
            });
        db.SetSeatListener(
            [p = publisher_.get()](const std::string& code, const std::vector<std::string>& uids) {
                p->Changed(code, uids);
            });
    }
    // Game processes elsewhere learn of each revocation through Redis.
    // With the rooms there, Redis's disk sets the pace (RedisTreeOptions::timeout).
    const auto revocationTimeout =
        options.store == "redis" ? redis::RedisTreeOptions{}.timeout : redis::RedisClient::kDefaultTimeout;
    revocations_ = std::make_shared<redis::RedisRevocations>(
        std::make_shared<redis::RedisClient>(*turnsAt, 1, revocationTimeout), RevocationLife());
    rtdb_->OnRevoked([r = revocations_](const std::string& uid) { r->Publish(uid); });
    if (role_ == Role::All) {
        auto store = std::make_shared<redis::RedisTurnStore>(turns, config_.game.roomIdle);
        auto check = rtdb_->GameCheck();
        if (options.store == "redis") {
            // The seats are the rooms' own, in Redis: one step checks both.
            check.seats = std::make_shared<redis::RedisSeatDirectory>(turns);
            check.seatedTurns = store;
        }
        server_.SetPlayerCheck(check);
        server_.SetTurnStore(store);
    }
}

Deployment::~Deployment() {
    Stop();
    if (sessions_) sessions_->OnRevoked({});
    if (rtdb_) rtdb_->Db().SetSeatListener({});
}

std::uint16_t Deployment::Start() {
    const char* names[] = {"all", "game", "database"};
    const auto port = server_.Start(config_);
    Log(LogLevel::Info, std::string("role ") + names[static_cast<int>(role_)]);
    return port;
}

void Deployment::Stop() {
    if (rtdb_) rtdb_->Shutdown();
    server_.Stop();
    if (publisher_) publisher_->Flush(std::chrono::seconds(2));
    if (revocations_ && role_ != Role::Game) revocations_->Flush(std::chrono::seconds(1));
}

} // namespace velkoda::server
