// Several database processes on one Redis, each a Database with its own
// Redis store in this test program: changes reach every process's listeners
// in order and once, a lost feed is mended, the on-disconnect writes of a
// process that dies run on a survivor, the quotas count over all of them,
// and a Redis that hangs, or restarts, costs refusals and nothing else.
#include "RtdbTestClient.h"
#include "StoreKinds.h"

#include "auth/AuthService.h"
#include "server/redis/RedisKeys.h"
#include "server/redis/RedisSessionRegistry.h"

#include <gtest/gtest.h>

#include <ctime>
#include <set>

namespace velkoda::rtdb {
namespace {

using nlohmann::json;
using server::redis::RedisTreeStore;
using test::Eventually;
using test::TestClient;
using test::TestRedis;

// One database process.
struct Process {
    RedisTreeStore* store = nullptr;
    std::unique_ptr<Database> db;
};

class SharedRoomsTest : public ::testing::Test {
  protected:
    auth::AuthService auth{std::string(32, 's'), "demo"};
    Quotas quotas;

    void SetUp() override { VELKODA_NEEDS_STORE(test::StoreKind::Redis); }

    Process Start() {
        Process p;
        auto store = std::make_unique<RedisTreeStore>(TestRedis::Get().Address(), test::QuickLeases());
        p.store = store.get();
        DatabaseOptions options;
        options.quotas = quotas;
        p.db = std::make_unique<Database>(std::move(store), auth, options);
        p.db->Open();
        return p;
    }
    std::unique_ptr<TestClient> SignedIn(Database& db, const std::string& uid) {
        auto c = std::make_unique<TestClient>(db);
        const std::int64_t now = std::time(nullptr);
        EXPECT_EQ(c->Status("auth", {{"cred", auth.IssueIdToken(uid, now, now)}}), "ok");
        return c;
    }
    static json Set(const std::string& p, json d) { return {{"p", p}, {"d", std::move(d)}}; }
    // The values a listener was pushed for a record, in order.
    static std::vector<std::string> Records(const std::vector<json>& pushes) {
        std::vector<std::string> out;
        for (const auto& p : pushes)
            if (p["a"] == "d" && p["b"]["d"].is_object() && p["b"]["d"].contains("EncString"))
                out.push_back(p["b"]["d"]["EncString"]);
        return out;
    }
};

TEST_F(SharedRoomsTest, EveryProcessSeesEveryChangeOnceAndInTheSameOrder) {
    auto one = Start(), two = Start();
    auto writerOne = SignedIn(*one.db, "userA");
    auto writerTwo = SignedIn(*two.db, "userB");
    auto listenerOne = SignedIn(*one.db, "userA");
    auto listenerTwo = SignedIn(*two.db, "userB");
    ASSERT_EQ(writerOne->Status("p", Set("/RoomCode/1", {{"EncString", "start"}})), "ok");
    ASSERT_EQ(writerTwo->Status("p", Set("/RoomCode/1", {{"EncString", "joined"}})), "ok");
    ASSERT_EQ(listenerOne->Status("q", {{"p", "/RoomCode/1"}, {"h", ""}}), "ok");
    ASSERT_EQ(listenerTwo->Status("q", {{"p", "/RoomCode/1"}, {"h", ""}}), "ok");
    listenerOne->TakePushes();
    listenerTwo->TakePushes();

    // Both processes write into the room at once, without waiting for answers.
    constexpr int kEach = 40;
    for (int i = 0; i < kEach; ++i) {
        writerOne->Send({{"t", "d"},
                         {"d",
                          {{"r", 100 + i},
                           {"a", "p"},
                           {"b", Set("/RoomCode/1", {{"EncString", "one " + std::to_string(i)}})}}}});
        writerTwo->Send({{"t", "d"},
                         {"d",
                          {{"r", 100 + i},
                           {"a", "p"},
                           {"b", Set("/RoomCode/1", {{"EncString", "two " + std::to_string(i)}})}}}});
    }
    const auto seenOne = Records(listenerOne->WaitForPushes(2 * kEach));
    const auto seenTwo = Records(listenerTwo->WaitForPushes(2 * kEach));
    ASSERT_EQ(seenOne.size(), 2u * kEach);
    EXPECT_EQ(seenOne, seenTwo) << "one order for everyone";
    // Each writer's own writes stay in the order it sent them.
    for (const char* who : {"one ", "two "}) {
        int last = -1;
        for (const auto& v : seenOne)
            if (v.rfind(who, 0) == 0) {
                EXPECT_EQ(std::stoi(v.substr(4)), last + 1) << v;
                last = std::stoi(v.substr(4));
            }
        EXPECT_EQ(last, kEach - 1);
    }
    EXPECT_EQ(one.db->Read(*Path::Parse("/RoomCode/1/EncString")), seenOne.back());
}

TEST_F(SharedRoomsTest, AListenerWhoseFeedWasLostIsMendedByReadingTheRoomAgain) {
    auto one = Start(), two = Start();
    auto writer = SignedIn(*two.db, "userB");
    auto listener = SignedIn(*one.db, "userA");
    ASSERT_EQ(writer->Status("p", Set("/RoomCode/2", {{"EncString", "before"}})), "ok");
    ASSERT_EQ(listener->Status("q", {{"p", "/RoomCode/2"}, {"h", ""}}), "ok");
    listener->TakePushes();
    // Redis drops every subscriber; the writes made meanwhile are never published to them.
    TestRedis::Get().Client().Run({"CLIENT", "KILL", "TYPE", "pubsub"});
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(writer->Status("p", Set("/RoomCode/2", {{"EncString", "after " + std::to_string(i)}})),
                  "ok");
    std::vector<std::string> seen;
    EXPECT_TRUE(Eventually([&] {
        for (auto& v : Records(listener->TakePushes()))
            seen.push_back(v);
        return !seen.empty() && seen.back() == "after 4";
    })) << (seen.empty() ? "nothing" : seen.back());
    // Whatever came, it came in order: nothing older after something newer.
    for (std::size_t i = 1; i < seen.size(); ++i)
        EXPECT_LT(seen[i - 1], seen[i]);
}

TEST_F(SharedRoomsTest, TheOnDisconnectWritesOfAProcessThatDiesRunOnASurvivor) {
    auto survivor = Start();
    auto watcher = SignedIn(*survivor.db, "userA");
    ASSERT_EQ(watcher->Status("p", Set("/RoomCode/9", {{"EncString", "n1"}})), "ok");
    ASSERT_EQ(watcher->Status("q", {{"p", "/RoomCode/9"}, {"h", ""}}), "ok");
    {
        auto dying = Start();
        auto phone = SignedIn(*dying.db, "userB");
        ASSERT_EQ(phone->Status("p", Set("/RoomCode/9", {{"EncString", "n2"}})), "ok");
        // The room first: whoever sees it go must find the status written too.
        ASSERT_EQ(phone->Status("o", Set("/RoomCode/9", nullptr)), "ok");
        ASSERT_EQ(phone->Status("o", Set("/Status/9/p2", "gone")), "ok");
        ASSERT_EQ(phone->Status("o", Set("/Status/9/cancelled", 1)), "ok");
        ASSERT_EQ(phone->Status("oc", {{"p", "/Status/9/cancelled"}, {"d", nullptr}}), "ok");
        watcher->WaitForPushes(1);
        // The process dies: its connection is never detached, its lease runs out.
        phone->Abandon();
        phone.reset();
        dying.db.reset();
    }
    const auto died = std::chrono::steady_clock::now();
    auto pushes = watcher->WaitForPushes(1);
    ASSERT_FALSE(pushes.empty());
    EXPECT_TRUE(pushes.back()["b"]["d"].is_null()) << pushes.back();
    EXPECT_LT(std::chrono::steady_clock::now() - died, std::chrono::seconds(5));
    EXPECT_EQ(survivor.db->Read(*Path::Parse("/Status/9")), (json{{"p2", "gone"}}));
    // Nothing is left to run twice, and the room's code is free.
    EXPECT_TRUE(Eventually([&] {
        const auto left =
            TestRedis::Get().Client().Run({"HLEN", server::redis::UserKey("userB", "ondisconnect")});
        return left && left->integer == 0;
    }));
    auto newcomer = SignedIn(*survivor.db, "userC");
    EXPECT_EQ(newcomer->Status("p", Set("/RoomCode/9", {{"EncString", "new pair"}})), "ok");
}

TEST_F(SharedRoomsTest, AProcessWhoseLeaseWasTakenOverClosesItsConnections) {
    auto p = Start();
    auto phone = SignedIn(*p.db, "userB");
    ASSERT_EQ(phone->Status("o", Set("/RoomCode/3", nullptr)), "ok");
    const std::string before = p.store->ProcessId();
    // As a survivor does once the lease ran out while this process stood still.
    TestRedis::Get().Client().Run({"SET", server::redis::ProcessKey(before, "takeover"), "done"});
    EXPECT_TRUE(Eventually([&] { return phone->Disconnected(); }));
    EXPECT_NE(p.store->ProcessId(), before);
    // A client that comes back is served as before.
    auto again = SignedIn(*p.db, "userB");
    EXPECT_EQ(again->Status("o", Set("/RoomCode/3", nullptr)), "ok");
}

TEST_F(SharedRoomsTest, QuotasCountOverEveryProcess) {
    quotas = Quotas{2, 2, 1000, 64};
    auto one = Start(), two = Start();
    auto here = SignedIn(*one.db, "userA");
    auto there = SignedIn(*two.db, "userA");
    ASSERT_EQ(here->Status("p", Set("/RoomCode/1", "x")), "ok");
    ASSERT_EQ(here->Status("p", Set("/RoomCode/2", "y")), "ok");
    EXPECT_EQ(there->Status("p", Set("/RoomCode/3", "z")), "permission_denied");
    EXPECT_EQ(two.db->Refusals().Get("rooms"), 1u);
    ASSERT_EQ(here->Status("o", Set("/RoomCode/1", nullptr)), "ok");
    ASSERT_EQ(there->Status("o", Set("/RoomCode/2", nullptr)), "ok");
    EXPECT_EQ(there->Status("o", Set("/Status/2/p1", 1)), "permission_denied");
    // A room that ends gives its seat back, on any process.
    ASSERT_EQ(here->Status("p", Set("/RoomCode/1", nullptr)), "ok");
    EXPECT_EQ(there->Status("p", Set("/RoomCode/3", "z")), "ok");
}

TEST_F(SharedRoomsTest, ARedisThatHangsCostsRefusalsOnlyAndIsUsedAgainWhenItAnswers) {
    auto p = Start();
    auto phone = SignedIn(*p.db, "userA");
    ASSERT_EQ(phone->Status("p", Set("/RoomCode/4", "before")), "ok");
    ASSERT_EQ(phone->Status("q", {{"p", "/RoomCode/4"}, {"h", ""}}), "ok");
    struct Thaw {
        ~Thaw() { TestRedis::Get().Freeze(false); }
    } thaw;
    TestRedis::Get().Freeze(true);
    const auto frozen = std::chrono::steady_clock::now();
    // Refused with the protocol's status, within the bound...
    EXPECT_EQ(phone->Status("p", Set("/RoomCode/4", "during")), "unavailable");
    auto other = SignedIn(*p.db, "userB");
    EXPECT_EQ(other->Status("q", {{"p", "/RoomCode/5"}, {"h", ""}}), "unavailable");
    EXPECT_LT(std::chrono::steady_clock::now() - frozen, std::chrono::seconds(9));
    // ...while what needs no Redis goes on: the listen already made, pings.
    EXPECT_EQ(phone->Status("q", {{"p", "/RoomCode/4"}, {"h", ""}}), "ok");
    EXPECT_TRUE(phone->Send({{"t", "c"}, {"d", {{"t", "p"}, {"d", json::object()}}}}));
    TestRedis::Get().Freeze(false);
    EXPECT_TRUE(Eventually([&] { return phone->Status("p", Set("/RoomCode/4", "after")) == "ok"; }));
    EXPECT_EQ(p.db->Read(*Path::Parse("/RoomCode/4")), "after");
}

TEST_F(SharedRoomsTest, AcknowledgedWritesSurviveARedisRestart) {
    auto p = Start();
    auto phone = SignedIn(*p.db, "userA");
    constexpr int kWrites = 100;
    for (int i = 0; i < kWrites; ++i)
        phone->Send({{"t", "d"},
                     {"d", {{"r", 10 + i}, {"a", "p"}, {"b", Set("/Status/6/w" + std::to_string(i), i)}}}});
    ASSERT_FALSE(phone->Request("p", Set("/Status/6/last", "done")).is_null());
    std::set<int> acknowledged;
    for (const auto& m : phone->Messages())
        if (m["t"] == "d" && m["d"].contains("r") && m["d"]["b"]["s"] == "ok" &&
            m["d"]["r"].get<int>() >= 10 && m["d"]["r"].get<int>() < 10 + kWrites)
            acknowledged.insert(m["d"]["r"].get<int>() - 10);
    EXPECT_EQ(acknowledged.size(), std::size_t{kWrites});
    TestRedis::Get().Restart(); // kill -9, then the same files
    json stored;
    EXPECT_TRUE(Eventually([&] {
        stored = p.db->Read(*Path::Parse("/Status/6"));
        return stored.is_object();
    }));
    for (int i : acknowledged)
        EXPECT_EQ(stored["w" + std::to_string(i)], i) << i;
    // The process carries on without a restart of its own.
    EXPECT_TRUE(Eventually([&] { return phone->Status("p", Set("/Status/6/again", 1)) == "ok"; }));
}

TEST_F(SharedRoomsTest, ARefreshRetriedOnAnotherProcessGetsTheSameAnswerAndACopyEndsTheUserEverywhere) {
    // Two processes' sign-in, one secret, their users in one Redis.
    auto service = [](std::shared_ptr<auth::SessionRegistry> registry) {
        auth::AuthOptions options;
        options.registry = std::move(registry);
        return std::make_unique<auth::AuthService>(std::string(32, 'k'), "demo", options);
    };
    auto one = service(std::make_shared<server::redis::RedisSessionRegistry>(TestRedis::Get().Address()));
    auto two = service(std::make_shared<server::redis::RedisSessionRegistry>(TestRedis::Get().Address()));
    const std::int64_t now = std::int64_t{std::time(nullptr)} * 1000;
    const auto up = one->Handle("POST", "/identitytoolkit.googleapis.com/v1/accounts:signUp?key=k",
                                R"({"returnSecureToken":true})", now, "10.0.0.1");
    ASSERT_EQ(up.status, 200) << up.body;
    const auto signedUp = json::parse(up.body);
    const std::string uid = signedUp["localId"];
    auto refresh = [&](auth::AuthService& s, const std::string& token, std::int64_t at) {
        return s.Handle("POST", "/securetoken.googleapis.com/v1/token?key=k",
                        "grant_type=refresh_token&refresh_token=" + token, at);
    };
    const auto first = refresh(*one, signedUp["refreshToken"], now + 1000);
    ASSERT_EQ(first.status, 200) << first.body;
    // Its answer was lost: the phone sends the same token again, and the
    // balancer takes it to the other process.
    const auto retried = refresh(*two, signedUp["refreshToken"], now + 3000);
    EXPECT_EQ(retried.status, 200) << retried.body;
    EXPECT_EQ(retried.body, first.body) << "the same new pair";
    const auto second = refresh(*two, json::parse(first.body)["refresh_token"], now + 4000);
    ASSERT_EQ(second.status, 200) << second.body;
    // Two rotations back it is a copy: the user ends, on every process.
    const auto copied = refresh(*one, signedUp["refreshToken"], now + 5000);
    EXPECT_EQ(copied.status, 400) << copied.body;
    EXPECT_TRUE(one->IsRevoked(uid));
    EXPECT_TRUE(Eventually([&] { return two->IsRevoked(uid); }));
    EXPECT_EQ(refresh(*two, json::parse(second.body)["refresh_token"], now + 6000).status, 400);
}

} // namespace
} // namespace velkoda::rtdb
