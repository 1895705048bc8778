#include "RtdbTestClient.h"
#include "StoreKinds.h"
#include "auth/AuthService.h"
#include "auth/Base64Url.h"
#include "rtdb/ValueCheck.h"
#include "store/MemoryStore.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace velkoda::rtdb {
namespace {

using nlohmann::json;
using test::TestClient;

// Every case runs on the local store and on the rooms in Redis.
class DatabaseTest : public ::testing::TestWithParam<test::StoreKind> {
  protected:
    // The test moves the clock; a shared store reads it on its own thread.
    std::atomic<std::int64_t> nowMs{1'800'000'000'000};
    store::MemoryStore store;
    auth::AuthService auth{std::string(32, 's'), "demo"};
    Database db{test::MakeTree(GetParam(), store), auth, {false, [this] { return nowMs.load(); }}};

    void SetUp() override {
        VELKODA_NEEDS_STORE(GetParam());
        db.Open();
    }
    std::string Token(const std::string& uid) { return auth.IssueIdToken(uid, nowMs / 1000, nowMs / 1000); }
    void SignIn(TestClient& c, const std::string& uid) {
        ASSERT_EQ(c.Status("auth", {{"cred", Token(uid)}}), "ok");
    }
    static json Set(const std::string& p, json d) { return {{"p", p}, {"d", std::move(d)}}; }
};

TEST_P(DatabaseTest, HandshakeComesFirstAndPingIsAnswered) {
    TestClient a(db);
    ASSERT_EQ(a.Messages().size(), 1u);
    auto h = a.Messages()[0];
    EXPECT_EQ(h["t"], "c");
    EXPECT_EQ(h["d"]["t"], "h");
    EXPECT_EQ(h["d"]["d"]["v"], "5");
    EXPECT_EQ(h["d"]["d"]["h"], "127.0.0.1:1");
    EXPECT_TRUE(a.Send({{"t", "c"}, {"d", {{"t", "p"}, {"d", json::object()}}}}));
    EXPECT_EQ(a.Messages().back(), json::parse(R"({"t":"c","d":{"t":"o","d":null}})"));
    EXPECT_EQ(a.Status("s", {{"c", {{"sdk.node.12-19-0", 1}}}}), "ok");
    EXPECT_EQ(a.Status("zz", json::object()), "invalid_args"); // unknown actions are answered too
    EXPECT_FALSE(a.SendText("not json"));
    EXPECT_FALSE(a.SendText("[1,2]"));
    // Members of the wrong type are refused, never thrown over (a throw would
    // take the server down).
    EXPECT_TRUE(a.SendText(R"({"t":"c","d":{"t":{"x":1}}})"));
    EXPECT_TRUE(a.SendText(R"({"t":"d","d":{"r":9,"a":{"x":1},"b":[]}})"));
    EXPECT_EQ(a.Messages().back()["d"]["b"]["s"], "invalid_args");
    EXPECT_EQ(a.Status("auth", {{"cred", 5}}), "invalid_token");
    EXPECT_EQ(a.Status("p", {{"p", {{"x", 1}}}, {"d", 1}}), "invalid_args");
}

TEST_P(DatabaseTest, ListenPushesDataBeforeOkAndWritesReachEveryListenerBeforeTheAck) {
    TestClient a(db), b(db);
    SignIn(a, "userA");
    SignIn(b, "userB");
    ASSERT_EQ(a.Status("q", {{"p", "/RoomCode/123"}, {"h", ""}}), "ok");
    auto n = a.Messages().size();
    EXPECT_EQ(a.Messages()[n - 2]["d"], json::parse(R"({"a":"d","b":{"p":"/RoomCode/123","d":null}})"));
    a.TakePushes();

    ASSERT_EQ(a.Status("p", Set("/RoomCode/123", {{"EncString", "ENV(n1)"}})), "ok");
    n = a.Messages().size();
    EXPECT_EQ(a.Messages()[n - 2]["d"]["b"]["d"], (json{{"EncString", "ENV(n1)"}})); // writer notified first
    a.TakePushes();

    ASSERT_EQ(b.Status("g", {{"p", "/RoomCode/123"}, {"q", json::object()}}), "ok");
    EXPECT_EQ(b.Request("g", {{"p", "/RoomCode/123/none"}, {"q", json::object()}}),
              (json{{"s", "ok"}, {"d", nullptr}}));
    ASSERT_EQ(b.Status("p", Set("/RoomCode/123", {{"EncString", "ENV(n2)"}})), "ok");
    auto pushes = a.TakePushes();
    ASSERT_EQ(pushes.size(), 1u);
    EXPECT_EQ(pushes[0]["b"]["d"]["EncString"], "ENV(n2)");

    // A listener below the written path gets its own value; one elsewhere nothing.
    ASSERT_EQ(b.Status("q", {{"p", "/RoomCode/123/EncString"}, {"h", ""}}), "ok");
    ASSERT_EQ(b.Status("q", {{"p", "/RoomCode/999"}, {"h", ""}}), "ok");
    b.TakePushes();
    ASSERT_EQ(a.Status("m", {{"p", "/RoomCode/123"}, {"d", {{"EncString", "x"}, {"more/deep", 1}}}}), "ok");
    pushes = b.TakePushes();
    ASSERT_EQ(pushes.size(), 1u);
    EXPECT_EQ(pushes[0], json::parse(R"({"a":"d","b":{"p":"/RoomCode/123/EncString","d":"x"}})"));
    pushes = a.TakePushes();
    ASSERT_EQ(pushes.size(), 1u);
    EXPECT_EQ(pushes[0]["a"], "m");
    EXPECT_EQ(pushes[0]["b"]["d"], json::parse(R"({"EncString":"x","more/deep":1})"));

    // After n, no more pushes for that listen.
    ASSERT_EQ(a.Status("n", {{"p", "/RoomCode/123"}}), "ok");
    ASSERT_EQ(b.Status("p", Set("/RoomCode/123", nullptr)), "ok");
    EXPECT_TRUE(a.TakePushes().empty());
    EXPECT_EQ(db.GetStats().listeners, 2u);
}

TEST_P(DatabaseTest, TransactionWritesCompareTheCurrentValue) {
    TestClient a(db);
    SignIn(a, "userA");
    ASSERT_EQ(a.Status("p", Set("/Status/1/n", 41)), "ok");
    json stale = Set("/Status/1/n", 1);
    stale["h"] = "";
    EXPECT_EQ(a.Status("p", stale), "datastale");
    json fresh = Set("/Status/1/n", 42);
    fresh["h"] = "FKQEQrg9eSmOibuEATBfMSlup8g="; // the hash of 41
    EXPECT_EQ(a.Status("p", fresh), "ok");
    EXPECT_EQ(a.Status("p", fresh), "datastale");
    EXPECT_EQ(db.Read(*Path::Parse("/Status/1/n")), 42);
}

TEST_P(DatabaseTest, RoomsBelongToTheirFirstTwoWriters) {
    TestClient none(db), a(db), b(db), c(db);
    SignIn(a, "userA");
    SignIn(b, "userB");
    SignIn(c, "userC");
    EXPECT_EQ(none.Status("g", {{"p", "/RoomCode/5"}}), "permission_denied");
    EXPECT_EQ(none.Status("p", Set("/RoomCode/5", 1)), "permission_denied");
    for (const char* p : {"/", "/RoomCode", "/Other/5", "/Status"}) {
        EXPECT_EQ(a.Status("g", {{"p", p}}), "permission_denied") << p;
        EXPECT_EQ(a.Status("p", Set(p, 1)), "permission_denied") << p;
    }
    ASSERT_EQ(a.Status("p", Set("/RoomCode/5", {{"EncString", "n1"}})), "ok");
    // One member: anyone signed in may look, and listen.
    ASSERT_EQ(c.Status("q", {{"p", "/RoomCode/5"}}), "ok");
    ASSERT_EQ(b.Status("p", Set("/RoomCode/5", {{"EncString", "n2"}})), "ok");
    // The room is full: C's listen is revoked and C is shut out.
    auto pushes = c.TakePushes();
    ASSERT_FALSE(pushes.empty());
    EXPECT_EQ(pushes.back(), json::parse(R"({"a":"c","b":{"p":"/RoomCode/5"}})"));
    EXPECT_EQ(c.Status("g", {{"p", "/RoomCode/5"}}), "permission_denied");
    EXPECT_EQ(c.Status("p", Set("/Status/5", {{"p1", "x"}})), "permission_denied");
    EXPECT_EQ(c.Status("m", {{"p", "/"}, {"d", {{"RoomCode/5/EncString", "evil"}}}}), "permission_denied");
    // A transaction from outside is refused before its hash is compared:
    // the answer tells nothing of the stored value.
    json guess = Set("/RoomCode/5/EncString", "evil");
    guess["h"] = "";
    EXPECT_EQ(c.Status("p", guess), "permission_denied");
    EXPECT_EQ(db.Refusals().Get("access"), 14u) << "every request the rules turned away is counted";
    EXPECT_EQ(db.Read(*Path::Parse("/RoomCode/5/EncString")), "n2");
    EXPECT_EQ(a.Status("p", Set("/Status/5", {{"p1", "x"}})), "ok");
    EXPECT_EQ(b.Status("g", {{"p", "/Status/5"}}), "ok");
    // Deleting the room record frees the code.
    ASSERT_EQ(a.Status("p", Set("/RoomCode/5", nullptr)), "ok");
    EXPECT_EQ(c.Status("p", Set("/RoomCode/5", {{"EncString", "new"}})), "ok");
}

TEST_P(DatabaseTest, BadRequestsGetAnErrorAndWriteNothing) {
    TestClient a(db);
    SignIn(a, "userA");
    json deep = 1;
    for (int i = 0; i < 40; ++i)
        deep = json{{"k", deep}};
    struct Case {
        const char* action;
        json body;
        const char* status;
    } cases[] = {
        {"p", Set("/RoomCode/1/a.b", 1), "invalid_args"},
        {"p", {{"p", "/RoomCode/1"}}, "invalid_args"},
        {"p", {{"p", 5}, {"d", 1}}, "invalid_args"},
        {"p", Set("/RoomCode/1", {{"ok", 1}, {"b[d", 2}}), "invalid_args"},
        {"p", Set("/RoomCode/1", deep), "invalid_args"},
        {"p", Set("/RoomCode/1", std::string(kMaxStringBytes + 1, 'x')), "too_big"},
        {"m", {{"p", "/RoomCode/1"}, {"d", {{"fine", 1}, {"bad#", 2}}}}, "invalid_args"},
        {"m", {{"p", "/RoomCode/1"}, {"d", 7}}, "invalid_args"},
        {"q", {{"p", "/$x"}}, "invalid_args"},
        {"o", Set("/RoomCode/1", {{".sv", "bogus"}}), "invalid_args"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(a.Status(c.action, c.body), c.status) << c.body.dump().substr(0, 80);
    EXPECT_EQ(db.Refusals().Get("invalid"), std::size(cases) - 1);
    EXPECT_EQ(db.Refusals().Get("too_big"), 1u);
    EXPECT_TRUE(db.Read(Path()).is_null());
    EXPECT_EQ(a.Status("m", {{"p", "/RoomCode/1"}, {"d", json::object()}}), "ok");
}

TEST_P(DatabaseTest, OnDisconnectRunsInOrderWhenTheConnectionEnds) {
    TestClient a(db);
    SignIn(a, "userA");
    {
        TestClient b(db);
        SignIn(b, "userB");
        ASSERT_EQ(a.Status("p", Set("/RoomCode/7", {{"EncString", "n1"}})), "ok");
        ASSERT_EQ(b.Status("p", Set("/RoomCode/7", {{"EncString", "n2"}})), "ok");
        ASSERT_EQ(a.Status("q", {{"p", "/RoomCode/7"}}), "ok");
        ASSERT_EQ(b.Status("o", Set("/Status/7/p2", {{".sv", "timestamp"}})), "ok");
        ASSERT_EQ(b.Status("om", {{"p", "/Status/7"}, {"d", {{"gone", true}}}}), "ok");
        ASSERT_EQ(b.Status("o", Set("/Status/7/cancelled", 1)), "ok");
        ASSERT_EQ(b.Status("oc", {{"p", "/Status/7/cancelled"}, {"d", nullptr}}), "ok");
        ASSERT_EQ(b.Status("o", Set("/RoomCode/7", nullptr)), "ok");
        a.TakePushes();
        nowMs += 5000; // the timestamp is taken when the write runs
    }
    auto pushes = a.WaitForPushes(1);
    ASSERT_EQ(pushes.size(), 1u);
    EXPECT_TRUE(pushes[0]["b"]["d"].is_null());
    EXPECT_EQ(db.Read(*Path::Parse("/Status/7")), (json{{"gone", true}, {"p2", nowMs.load()}}));
    EXPECT_EQ(db.GetStats().connections, 1u);
}

TEST_P(DatabaseTest, TokensAreCheckedAndUnsignedOnesNeedTestMode) {
    TestClient a(db);
    std::string good = Token("userA");
    std::string tampered = good;
    tampered[tampered.size() - 2] = tampered[tampered.size() - 2] == 'A' ? 'B' : 'A';
    std::string unsignedToken = auth::Base64UrlEncode(R"({"alg":"none","type":"JWT"})") + "." +
                                auth::Base64UrlEncode(R"({"sub":"alice","iat":0,"exp":3600})") + ".";
    auth::AuthService otherServer(std::string(32, 'o'), "demo");
    EXPECT_EQ(a.Status("auth", {{"cred", tampered}}), "invalid_token");
    EXPECT_EQ(a.Status("auth", {{"cred", otherServer.IssueIdToken("userA", nowMs / 1000, 0)}}),
              "invalid_token");
    EXPECT_EQ(a.Status("auth", {{"cred", unsignedToken}}), "invalid_token");
    EXPECT_EQ(a.Status("gauth", {{"cred", "owner"}}), "invalid_token");
    EXPECT_EQ(a.Status("auth", {{"cred", "a.b"}}), "invalid_token");
    EXPECT_EQ(a.Status("auth", {{"cred", good}}), "ok");
    EXPECT_EQ(a.Status("p", Set("/RoomCode/1", 1)), "ok");
    nowMs += 3601 * 1000; // the ID token has expired
    EXPECT_EQ(a.Status("p", Set("/RoomCode/1", 2)), "permission_denied");
    EXPECT_EQ(a.Status("auth", {{"cred", good}}), "invalid_token");

    store::MemoryStore testStore;
    Database testDb(testStore, auth, {true, [this] { return nowMs.load(); }});
    testDb.Open();
    TestClient t(testDb), owner(testDb);
    std::string oddClaims = auth::Base64UrlEncode(R"({"alg":"none"})") + "." +
                            auth::Base64UrlEncode(R"({"sub":7,"user_id":[1],"exp":1e300,"iat":0})") + ".";
    EXPECT_EQ(t.Status("auth", {{"cred", oddClaims}}), "invalid_token");
    EXPECT_EQ(t.Status("auth", {{"cred", unsignedToken}}), "ok");
    EXPECT_EQ(t.Status("p", Set("/RoomCode/1", 1)), "ok");
    EXPECT_EQ(owner.Status("gauth", {{"cred", "owner"}}), "ok");
    EXPECT_EQ(owner.Status("p", Set("/anything", 1)), "ok");
}

// Connections on many threads at once, each sending its writes without
// waiting: every write is acknowledged in the order it was sent, after its
// own push, and both members of a room see the room's writes in one order,
// none missing.
TEST_P(DatabaseTest, ManyThreadsAtOnceKeepEachConnectionsAndEachRoomsOrder) {
    constexpr int kRooms = 6;
    constexpr int kWrites = 120;
    std::vector<std::unique_ptr<TestClient>> clients; // room i: clients 2i and 2i+1
    for (int i = 0; i < kRooms; ++i)
        for (const char* seat : {"a", "b"}) {
            auto& c = *clients.emplace_back(std::make_unique<TestClient>(db));
            SignIn(c, seat + std::to_string(i));
            ASSERT_EQ(c.Status("q", {{"p", "/RoomCode/" + std::to_string(700 + i)}, {"h", ""}}), "ok");
            c.TakePushes();
        }
    auto writerPath = [](int client) {
        return "/RoomCode/" + std::to_string(700 + client / 2) + "/" + (client % 2 ? "b" : "a");
    };
    std::vector<std::int64_t> last(clients.size());
    std::vector<std::thread> threads;
    for (std::size_t k = 0; k < clients.size(); ++k)
        threads.emplace_back([&, k] {
            for (int n = 1; n <= kWrites; ++n)
                last[k] = clients[k]->Start("p", Set(writerPath(static_cast<int>(k)), n));
        });
    for (auto& t : threads)
        t.join();

    for (std::size_t k = 0; k < clients.size(); ++k) {
        ASSERT_EQ(clients[k]->AnswerTo(last[k])["s"], "ok") << "client " << k;
        // The other member's last pushes may come after this one's last ack
        // (a shared store hands them on from its own thread).
        clients[k]->WaitForPushes(2 * kWrites);
    }
    std::vector<std::vector<std::pair<std::string, int>>> seen(clients.size()); // (path, value) pushed
    for (std::size_t k = 0; k < clients.size(); ++k) {
        const std::string own = writerPath(static_cast<int>(k));
        std::int64_t answered = 0;
        int ownPushed = 0;
        for (const auto& m : clients[k]->Messages()) {
            if (m["t"] != "d") continue;
            const auto& d = m["d"];
            if (d.contains("r")) {
                if (d["r"].get<std::int64_t>() <= last[k] - kWrites) continue; // sign-in and listen
                EXPECT_EQ(d["r"].get<std::int64_t>(), ++answered + last[k] - kWrites) << "client " << k;
                EXPECT_EQ(d["b"]["s"], "ok");
                EXPECT_GE(ownPushed, answered) << "client " << k << ": acknowledged before its push";
            } else if (d["a"] == "d" && d["b"]["d"].is_number_integer()) {
                const std::string at = d["b"]["p"];
                seen[k].emplace_back(at, d["b"]["d"].get<int>());
                if (at == own) ++ownPushed;
            }
        }
        EXPECT_EQ(answered, kWrites) << "client " << k;
        // Each writer's values arrive as they were written: 1, 2, 3, ...
        std::map<std::string, int> next;
        for (const auto& [at, v] : seen[k])
            EXPECT_EQ(v, ++next[at]) << "client " << k << " at " << at;
        EXPECT_EQ(next.size(), 2u);
        for (const auto& [at, n] : next)
            EXPECT_EQ(n, kWrites) << "client " << k << " at " << at;
    }
    for (int i = 0; i < kRooms; ++i)
        EXPECT_EQ(seen[2 * i], seen[2 * i + 1]) << "room " << i << ": its members saw different orders";
}

// A flood of messages from many threads at once waits for the queue to be
// taken instead of growing it past its budget, and every request is still
// answered.
TEST_P(DatabaseTest, AFloodWaitsForTheQueueInsteadOfGrowingIt) {
    constexpr std::size_t kBudget = 512;
    store::MemoryStore ownStore;
    DatabaseOptions options{false, [this] { return nowMs.load(); }};
    options.queueBudgetBytes = kBudget;
    Database small{test::MakeTree(GetParam(), ownStore), auth, options};
    small.Open();
    constexpr int kClients = 12;
    constexpr int kRequests = 150;
    std::vector<std::unique_ptr<TestClient>> clients;
    for (int i = 0; i < kClients; ++i)
        clients.push_back(std::make_unique<TestClient>(small));
    std::vector<std::int64_t> last(kClients);
    std::vector<std::thread> threads;
    for (int k = 0; k < kClients; ++k)
        threads.emplace_back([&, k] {
            for (int n = 0; n < kRequests; ++n) // refused sign-ins: handled at once, never queued per client
                last[k] = clients[k]->Start("auth", {{"cred", "not a token " + std::to_string(n)}});
        });
    for (auto& t : threads)
        t.join();
    for (int k = 0; k < kClients; ++k)
        EXPECT_EQ(clients[k]->AnswerTo(last[k])["s"], "invalid_token") << "client " << k;
    EXPECT_LE(small.GetStats().queuePeakBytes, kBudget);
    EXPECT_GT(small.GetStats().queuePeakBytes, 0u);
}

INSTANTIATE_TEST_SUITE_P(Stores, DatabaseTest,
                         ::testing::Values(test::StoreKind::Local, test::StoreKind::Redis), test::StoreName);

} // namespace
} // namespace velkoda::rtdb
