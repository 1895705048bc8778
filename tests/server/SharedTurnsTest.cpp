// Several velkoda-server processes share the turns in one Redis: a database
// process publishes the seats, two game processes answer the phones' game
// requests, whichever of them a request reaches. Everything runs on loopback
// as separate programs; redis-server is started here with a throwaway folder.
#include "GameAsk.h"
#include "Processes.h"
#include "TurnRuleCases.h"

#include "platform/net/OnlineStack.h"
#include "server/core/Log.h"
#include "server/redis/RedisClient.h"
#include "server/redis/RedisKeys.h"
#include "server/redis/RedisTurnStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <thread>

using namespace velkoda;
using namespace velkoda::online;
using velkoda::testing::AskGame;
using velkoda::testing::ChildProcess;
using velkoda::testing::OpenedReply;
using velkoda::testing::RawReply;

namespace {

const std::string kRoom = "27182818";
// The same text as the default game password. The server.toml written in SetUp sets no password,
// so the game processes run with that default and their replies open with this envelope.
const Envelope kEnvelope{"Q7kLm2pX9vRt4wZb8nHc3dJ"};

// Runs between before each look at done, so a caller can drive work on this thread while it waits.
// The look after the loop counts a condition that came true during the last sleep.
bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10),
                const std::function<void()>& between = {}) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (between) between();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

class SharedTurns : public ::testing::Test {
  protected:
    void SetUp() override {
        server::SetLogLevel(server::LogLevel::Error);
        redisBin = velkoda::testing::FindProgram("redis-server");
        if (redisBin.empty()) GTEST_SKIP() << "redis-server is not installed (Debian package redis-server)";
        char pattern[] = "/tmp/velkoda-shared-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        redisPort = velkoda::testing::FreeLoopbackPort();
        StartRedis();
        redis =
            std::make_shared<server::redis::RedisClient>(server::RedisAddress{"127.0.0.1", redisPort, 0}, 1);

        {
            std::ofstream cfg(dir / "server.toml");
            // A turn left sitting for a second may be taken (the game's 10 s, shortened).
            cfg << "[server]\nthreads = 4\n[game]\nturn_store = \"redis://127.0.0.1:" << redisPort
                << "/0\"\ntake_turn_after_seconds = 1\n";
        }
        std::filesystem::create_directories(dir / "db");
        database = Server("database", dir / "db", "database.out");
        const auto dbPort = database.ListeningPort();
        ASSERT_TRUE(dbPort) << database.Output();
        databasePort = *dbPort;
        // The game processes check tokens with the database's signing secret.
        for (const char* g : {"g1", "g2"}) {
            std::filesystem::create_directories(dir / g);
            std::filesystem::copy_file(dir / "db" / "auth-secret.key", dir / g / "auth-secret.key");
        }
        game[0] = Server("game", dir / "g1", "g1.out");
        game[1] = Server("game", dir / "g2", "g2.out");
        for (int i = 0; i < 2; ++i) {
            const auto p = game[i].ListeningPort();
            ASSERT_TRUE(p) << game[i].Output();
            gamePort[i] = *p;
        }

        // Two phones sign in at the database and take the room's two seats.
        for (int i = 0; i < 2; ++i) {
            net::OnlineSettings s;
            s.databaseUrl = "ws://127.0.0.1:" + std::to_string(databasePort);
            s.signInUrl = "http://127.0.0.1:" + std::to_string(databasePort);
            std::filesystem::create_directories(dir / ("phone" + std::to_string(i)));
            phone[i] = std::make_unique<net::OnlineStack>(s, (dir / ("phone" + std::to_string(i))).string());
            auto task = phone[i]->SignIn().SignInAnonymously();
            ASSERT_TRUE(
                Eventually([&] { return task->IsDone(); }, std::chrono::seconds(10), [&] { Poll(); }));
            ASSERT_EQ(task->Result(), net::SignInTask::Outcome::Succeeded) << task->Error();
            uid[i] = task->User()->uid;
            phone[i]->Db().SetRawJson("RoomCode/" + kRoom, "\"seat " + std::to_string(i + 1) + "\"");
            ASSERT_TRUE(Eventually([&] { return SeatsInRedis() == i + 1; }, std::chrono::seconds(10),
                                   [&] { Poll(); }))
                << "seat " << i + 1 << " never reached Redis\n"
                << database.Output();
        }
    }
    void TearDown() override {
        for (auto& p : phone)
            p.reset();
        for (auto& g : game)
            g.Stop();
        database.Stop();
        redisServer.Stop();
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }

    // Also used to bring Redis back in the middle of a test: with the same port and folder it
    // reads its append-only file again. Snapshots are off (an empty save), and daemonize no keeps
    // the server in the forked child, so Stop signals the right process.
    void StartRedis() {
        // Persistence on, in the throwaway folder: a restart keeps the turns.
        redisServer = ChildProcess({redisBin, "--port", std::to_string(redisPort), "--bind", "127.0.0.1",
                                    "--dir", dir.string(), "--save", "", "--appendonly", "yes",
                                    "--protected-mode", "yes", "--daemonize", "no"},
                                   dir / "redis.out");
        // A client of its own, because SetUp calls this before the shared one exists.
        server::redis::RedisClient probe(server::RedisAddress{"127.0.0.1", redisPort, 0}, 1);
        ASSERT_TRUE(Eventually([&] { return probe.Run({"PING"}).has_value(); })) << redisServer.Output();
    }
    // Port 0 lets the system choose a free port, which ListeningPort then reads from the output
    // file. Each process therefore needs a file of its own.
    ChildProcess Server(const char* role, const std::filesystem::path& data, const char* out) {
        return ChildProcess({VELKODA_SERVER_BIN, "--role", role, "--listen", "127.0.0.1:0", "--data-dir",
                             data.string(), "--store", "memory", "--config", (dir / "server.toml").string()},
                            dir / out);
    }
    void Poll() {
        for (auto& p : phone)
            if (p) p->Service().Poll();
    }
    // Seats are counted by the spaces between them: one space gives 2, none gives 1. A missing key
    // and an unanswered request both give 0.
    int SeatsInRedis() {
        const auto r = redis->Run({"GET", server::redis::SeatsKey(kRoom)});
        if (!r || r->type != server::redis::Reply::Type::String) return 0;
        return 1 + static_cast<int>(std::count(r->text.begin(), r->text.end(), ' '));
    }
    std::string Bearer(int i) { return "Bearer " + phone[i]->SignIn().IdToken().value_or(""); }

    // Player p (1 or 2) asks game process g.
    RawReply Ask(int g, const std::string& text, int p) {
        return AskGame(gamePort[g], kEnvelope, text, Bearer(p - 1));
    }
    std::optional<ThrowReply> Throw(int g, int p) {
        const auto o = OpenedReply(kEnvelope, Ask(g, ThrowRequestText(kRoom, p), p));
        return o ? ParseThrowReply(*o) : std::nullopt;
    }
    std::optional<TurnChangeReply> Change(int g, int p, bool forced = false) {
        const auto text = forced ? ForcedTurnChangeRequestText(kRoom, p) : TurnChangeRequestText(kRoom, p);
        const auto o = OpenedReply(kEnvelope, Ask(g, text, p));
        return o ? ParseTurnChangeReply(*o) : std::nullopt;
    }
    // One whole turn of thrower (player t): it throws at process first, asks
    // again at second (the same number), and the other player's phone has the
    // turn changed at first; returns the number.
    int Turn(int t, int first, int second) {
        const auto thrown = Throw(first, t);
        EXPECT_TRUE(thrown) << "player " << t << " at process " << first;
        if (!thrown) return -1;
        EXPECT_EQ(thrown->thrower, t);
        const auto again = Throw(second, t);
        EXPECT_TRUE(again && again->throwNumber == thrown->throwNumber)
            << "one throw per turn, whichever process answers";
        EXPECT_FALSE(Throw(second, 3 - t)) << "the other player is out of turn";
        const auto changed = Change(first, 3 - t);
        EXPECT_TRUE(changed && changed->changed && changed->newHolder == 3 - t);
        return thrown->throwNumber;
    }

    std::string redisBin;
    std::filesystem::path dir;
    std::uint16_t redisPort = 0, databasePort = 0;
    std::uint16_t gamePort[2] = {0, 0};
    ChildProcess redisServer, database, game[2];
    std::shared_ptr<server::redis::RedisClient> redis;
    std::unique_ptr<net::OnlineStack> phone[2];
    std::string uid[2];
};

} // namespace

TEST_F(SharedTurns, AWholeGameAlternatesBetweenTheTwoGameProcesses) {
    // Round 0 is player 1 at process 0 and then 1, round 1 is player 2 at process 1 and then 0, so
    // each turn crosses from one process to the other.
    for (int round = 0; round < 6; ++round)
        Turn(round % 2 + 1, round % 2, 1 - round % 2);
    // A forged token and no token are refused at either process.
    auto stranger =
        AskGame(gamePort[0], kEnvelope, ThrowRequestText(kRoom, 1), "Bearer " + std::string("not-a-token"));
    EXPECT_EQ(stranger.status, 401);
    EXPECT_EQ(AskGame(gamePort[1], kEnvelope, ThrowRequestText(kRoom, 1), "").status, 401);
    // When the room record goes the room is over: its seats leave Redis and its turn starts afresh.
    phone[0]->Db().SetRawJson("RoomCode/" + kRoom, "null");
    ASSERT_TRUE(Eventually([&] { return SeatsInRedis() == 0; }, std::chrono::seconds(10), [&] { Poll(); }));
    // 403 and not 401: the token is still good, only the seat is gone.
    EXPECT_EQ(Ask(0, ThrowRequestText(kRoom, 1), 1).status, 403) << "no seat any more";
}

TEST_F(SharedTurns, AUserRevokedAtTheDatabaseIsRefusedAtEveryGameProcessAtOnce) {
    ASSERT_GE(Turn(1, 0, 1), 0);
    std::ifstream file(dir / "db" / "admin-token");
    std::string admin;
    std::getline(file, admin);
    ASSERT_FALSE(admin.empty());
    const std::string body = "uid=" + uid[1];
    const auto revoked = velkoda::testing::SendRaw(
        databasePort, "POST /admin/revoke-user HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                      "Authorization: Bearer " +
                          admin + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    ASSERT_EQ(revoked.status, 200) << revoked.body;
    // Player 2 still holds an ID token that has not expired. The revocation
    // reaches Redis from a queue of its own, moments after the answer.
    for (int g = 0; g < 2; ++g)
        EXPECT_TRUE(Eventually([&] { return Ask(g, ThrowRequestText(kRoom, 2), 2).status == 401; },
                               std::chrono::seconds(2)))
            << "game process " << g;
    // Player 1 plays on.
    EXPECT_TRUE(Change(0, 1, true));
}

TEST_F(SharedTurns, ConcurrentForcedChangesSplitAcrossBothAreNoneLost) {
    // Both seats force changes at once, through both processes: each the
    // holder sends passes the turn, the others get the unchanged answer.
    std::atomic<int> answered{0}, toTwo{0}, toOne{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            const int player = t % 2 + 1;
            const std::string forced = ForcedTurnChangeRequestText(kRoom, player);
            const std::string token = Bearer(player - 1);
            for (int i = 0; i < 100; ++i) {
                const auto o =
                    OpenedReply(kEnvelope, AskGame(gamePort[(t / 2 + i) % 2], kEnvelope, forced, token));
                const auto c = o ? ParseTurnChangeReply(*o) : std::nullopt;
                if (!c) continue;
                ++answered;
                if (c->changed) (c->newHolder == 2 ? toTwo : toOne)++;
            }
        });
    for (auto& t : threads)
        t.join();
    // The passes alternate 2, 1, 2, ...: a lost update would answer two of
    // them with the same new holder.
    EXPECT_EQ(answered.load(), 800);
    EXPECT_GT(toTwo.load(), 1);
    const auto now = Change(0, 1);
    ASSERT_TRUE(now);
    EXPECT_FALSE(now->changed);
    EXPECT_EQ(toTwo.load() - toOne.load(), now->holder == 2 ? 1 : 0)
        << toTwo.load() << " passes to 2, " << toOne.load() << " to 1, player " << now->holder << " holds";
}

TEST_F(SharedTurns, NoSeatSeesTwoNumbersForOneTurnWhicheverProcessAnswers) {
    // The sequences' times are for a 10 s threshold; here it is 1 s.
    std::int64_t lastAt = -1;
    int asked = 0;
    velkoda::testing::ExpectNoSecondNumber(
        [&](const std::string&, const velkoda::testing::TurnStepAsk& step, std::int64_t atMs) {
            if (lastAt >= 0 && atMs > lastAt)
                std::this_thread::sleep_for(std::chrono::milliseconds((atMs - lastAt) / 10));
            lastAt = atMs;
            const int g = asked++ % 2;
            velkoda::testing::TurnAnswer a;
            if (step.action == server::game::TurnAction::Throw) {
                const auto t = Throw(g, step.seat);
                if (t) a = {true, false, t->thrower, t->throwNumber};
                return a;
            }
            const auto c = Change(g, step.seat, step.action == server::game::TurnAction::ForcedChange);
            EXPECT_TRUE(c) << "a change is always answered";
            if (c) a = {true, c->changed, c->changed ? c->newHolder : c->holder, -1};
            return a;
        },
        kRoom);
}

TEST_F(SharedTurns, OneGameProcessKilledMidGameTheOtherCarriesOn) {
    ASSERT_GE(Turn(1, 0, 1), 0);
    ASSERT_TRUE(Throw(0, 2)); // player 2 threw at process 0 ...
    game[0].Stop(SIGKILL);    // ... which dies before the turn change
    EXPECT_EQ(Ask(0, VersionQueryText(100), 1).status, 0) << "nobody answers there";
    const auto changed = Change(1, 1);
    ASSERT_TRUE(changed && changed->changed) << "the throw made at the dead process counts at the other";
    EXPECT_EQ(changed->newHolder, 1);
    Turn(1, 1, 1);
    Turn(2, 1, 1);
}

TEST_F(SharedTurns, RedisRestartedMidGameRefusesMeanwhileThenServesAgain) {
    Turn(1, 0, 1);
    const auto thrown = Throw(1, 2);
    ASSERT_TRUE(thrown);
    redisServer.Stop(SIGTERM);
    for (int g = 0; g < 2; ++g) {
        const auto refused = Ask(g, ThrowRequestText(kRoom, 2), 2);
        EXPECT_EQ(refused.status, 503) << "process " << g << ": " << refused.body;
        EXPECT_EQ(refused.body.find('~'), std::string::npos);
    }
    StartRedis();
    // Served again (each process reconnects at its next request), and the
    // turn is where it was: player 2 threw, so asking again gives that number.
    std::optional<ThrowReply> again;
    ASSERT_TRUE(Eventually([&] { return (again = Throw(0, 2)).has_value(); }, std::chrono::seconds(5)));
    EXPECT_EQ(again->throwNumber, thrown->throwNumber);
    ASSERT_TRUE(Change(1, 1)->changed);
    Turn(1, 1, 0);
    EXPECT_TRUE(game[0].Running() && game[1].Running() && database.Running());

    // A Redis that comes back empty gets the seats again from the database
    // process; the room's turn starts afresh.
    ASSERT_TRUE(redis->Run({"FLUSHALL"}));
    ASSERT_TRUE(Eventually([&] { return SeatsInRedis() == 2; }, std::chrono::seconds(10)));
    Turn(1, 0, 1);
}

TEST_F(SharedTurns, TheRedisStoreFollowsTheSameRuleAsTheMemoryStore) {
    server::redis::RedisTurnStore store(redis, std::chrono::seconds(120));
    velkoda::testing::ExpectTurnRule(store, "11235813");
    velkoda::testing::ExpectNoSecondNumber(store, "7000");
    const auto ttl = redis->Run({"TTL", server::redis::TurnKey("11235813")});
    ASSERT_TRUE(ttl);
    EXPECT_GT(ttl->integer, 100) << "an idle room expires";
    EXPECT_LE(ttl->integer, 120);
    EXPECT_TRUE(store.Forget("11235813"));
    EXPECT_EQ(store.Apply("11235813", server::game::TurnAction::Throw, 2, 1)->result,
              server::game::TurnStep::Result::NotHolder)
        << "forgotten: player 1 holds again";
}

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A new user's refresh token after two rotations, and the first one, which
// is neither live nor the one just replaced: using it again is reuse.
std::string ReusedRefreshForm(std::uint16_t port) {
    const auto up = velkoda::testing::Post(port, "/identitytoolkit.googleapis.com/v1/accounts:signUp?key=k",
                                           "{\"returnSecureToken\":true}", "application/json");
    const auto user = nlohmann::json::parse(up.body, nullptr, false);
    if (up.status != 200 || !user.contains("refreshToken")) return {};
    const std::string first = user["refreshToken"];
    std::string token = first;
    for (int i = 0; i < 2; ++i) {
        const auto r = velkoda::testing::Post(port, "/securetoken.googleapis.com/v1/token?key=k",
                                              "grant_type=refresh_token&refresh_token=" + token);
        const auto answer = nlohmann::json::parse(r.body, nullptr, false);
        if (r.status != 200 || !answer.contains("refresh_token")) return {};
        token = answer["refresh_token"];
    }
    return "grant_type=refresh_token&refresh_token=" + first;
}

} // namespace

TEST_F(SharedTurns, AHungRedisIsRefusedAtOnceAndTheProcessSaysItIsNotReady) {
    ASSERT_GE(Turn(1, 0, 1), 0);
    EXPECT_EQ(velkoda::testing::Get(gamePort[0], "/readyz").status, 200);
    redisServer.Signal(SIGSTOP); // Redis keeps its port open and answers nothing
    struct Continue {
        ChildProcess& redis;
        ~Continue() { redis.Signal(SIGCONT); }
    } resume{redisServer};

    // 40 throws at once: each is refused, none waits behind the others.
    const auto start = Clock::now();
    std::vector<std::thread> throws;
    std::atomic<int> refused{0};
    std::atomic<double> slowest{0};
    for (int i = 0; i < 40; ++i)
        throws.emplace_back([&, i] {
            const auto asked = Clock::now();
            const auto r = Ask(i % 2, ThrowRequestText(kRoom, 2), 2);
            if (r.status == 503 && r.body.find('~') == std::string::npos) ++refused;
            const double ms = MsSince(asked);
            for (double s = slowest.load(); ms > s && !slowest.compare_exchange_weak(s, ms);) {
            }
        });
    // Meanwhile the process itself answers at once.
    const auto health = Clock::now();
    EXPECT_EQ(velkoda::testing::Get(gamePort[0], "/healthz").status, 200);
    EXPECT_LT(MsSince(health), 250.0) << "/healthz waits on nobody";
    for (auto& t : throws)
        t.join();
    EXPECT_EQ(refused.load(), 40);
    EXPECT_LT(slowest.load(), 1500.0) << "the slowest refusal, in ms";
    EXPECT_LT(MsSince(start), 2000.0);

    // Readiness says so, for a load balancer.
    velkoda::testing::RawReply ready;
    EXPECT_TRUE(
        Eventually([&] { return (ready = velkoda::testing::Get(gamePort[1], "/readyz")).status == 503; },
                   std::chrono::seconds(3)));
    EXPECT_NE(ready.body.find("redis"), std::string::npos) << ready.body;

    redisServer.Signal(SIGCONT);
    for (int g = 0; g < 2; ++g)
        EXPECT_TRUE(Eventually([&] { return velkoda::testing::Get(gamePort[g], "/readyz").status == 200; },
                               std::chrono::seconds(3)))
            << "process " << g << " ready again";
    EXPECT_TRUE(Eventually([&] { return Throw(0, 2).has_value(); }, std::chrono::seconds(3)))
        << "served again once Redis answers";
}

TEST_F(SharedTurns, RevocationsWaitForAHungRedisOffTheRequestPath) {
    std::vector<std::string> reuses;
    for (int i = 0; i < 24; ++i) {
        reuses.push_back(ReusedRefreshForm(databasePort));
        ASSERT_FALSE(reuses.back().empty()) << "user " << i << "\n" << database.Output();
    }
    redisServer.Signal(SIGSTOP);
    struct Continue {
        ChildProcess& redis;
        ~Continue() { redis.Signal(SIGCONT); }
    } resume{redisServer};
    // The honest phone keeps writing while 24 reused tokens revoke their users.
    std::atomic<bool> reusing{true};
    std::atomic<double> slowestHealth{0};
    std::thread health([&] {
        for (int i = 0; i < 400 && reusing; ++i) {
            const auto asked = Clock::now();
            EXPECT_EQ(velkoda::testing::Get(databasePort, "/healthz").status, 200);
            const double ms = MsSince(asked);
            if (ms > slowestHealth) slowestHealth = ms;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    const auto start = Clock::now();
    for (const auto& form : reuses) {
        const auto r =
            velkoda::testing::Post(databasePort, "/securetoken.googleapis.com/v1/token?key=k", form);
        EXPECT_EQ(r.status, 400) << r.body;
    }
    const double took = MsSince(start);
    reusing = false;
    health.join();
    EXPECT_LT(took, 3000.0) << "24 revocations, in ms";
    EXPECT_LT(slowestHealth.load(), 500.0) << "the slowest /healthz meanwhile, in ms";
    // The honest phone's connection was kept: its write reaches the other phone's read.
    phone[0]->Db().SetRawJson("Status/" + kRoom, "\"still here\"");
    EXPECT_TRUE(Eventually(
        [&] {
            auto read = phone[1]->Db().Read("Status/" + kRoom);
            return Eventually([&] { return read->IsDone(); }, std::chrono::seconds(2), [&] { Poll(); }) &&
                   read->Result().ok && read->Result().valueJson == "\"still here\"";
        },
        std::chrono::seconds(5)));

    // Once Redis answers, the queued revocations reach it.
    redisServer.Signal(SIGCONT);
    EXPECT_TRUE(Eventually([&] {
        const auto keys = redis->Run({"KEYS", "velkoda:revoked:*"});
        return keys && keys->elements.size() == 24;
    }));
}
