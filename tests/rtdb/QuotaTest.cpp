// What one signed-in user may hold, and an operator's revocation, on the
// Database without sockets.
#include "RtdbTestClient.h"
#include "StoreKinds.h"
#include "auth/AuthService.h"
#include "store/MemoryStore.h"

#include <gtest/gtest.h>

namespace velkoda::rtdb {
namespace {

using nlohmann::json;
using test::TestClient;

// Every case runs on the local store and on the rooms in Redis.
class QuotaTest : public ::testing::TestWithParam<test::StoreKind> {
  protected:
    // The test moves the clock; a shared store reads it on its own thread.
    std::atomic<std::int64_t> nowMs{1'800'000'000'000};
    store::MemoryStore store;
    auth::AuthService auth{std::string(32, 's'), "demo"};
    Database db{test::MakeTree(GetParam(), store),
                auth,
                {false, [this] { return nowMs.load(); }, Quotas{2, 2, 100, 2}}};

    void SetUp() override {
        VELKODA_NEEDS_STORE(GetParam());
        db.Open();
    }
    void SignIn(TestClient& c, const std::string& uid) {
        ASSERT_EQ(c.Status("auth", {{"cred", auth.IssueIdToken(uid, nowMs / 1000, nowMs / 1000)}}), "ok");
    }
    static json Set(const std::string& p, json d) { return {{"p", p}, {"d", std::move(d)}}; }
    std::uint64_t Refused(const char* reason) { return db.Refusals().Get(reason); }
};

TEST_P(QuotaTest, RoomsPerUserCountOnlyLiveSeats) {
    TestClient a(db), b(db);
    SignIn(a, "userA");
    SignIn(b, "userB");
    ASSERT_EQ(a.Status("p", Set("/RoomCode/1", "x")), "ok");
    ASSERT_EQ(a.Status("m", {{"p", "/RoomCode"}, {"d", {{"2/EncString", "y"}}}}), "ok");
    EXPECT_EQ(a.Status("p", Set("/RoomCode/3", "z")), "permission_denied");
    EXPECT_EQ(a.Status("m", {{"p", "/Status/3"}, {"d", {{"p1", "t"}}}}), "permission_denied");
    EXPECT_EQ(Refused("rooms"), 2u);
    EXPECT_TRUE(db.Read(*Path::Parse("/RoomCode/3")).is_null());
    // Its own rooms stay writable, and another user is not affected.
    EXPECT_EQ(a.Status("p", Set("/RoomCode/1", "again")), "ok");
    EXPECT_EQ(b.Status("p", Set("/RoomCode/3", "z")), "ok");
    // A room that ends gives its seat back.
    ASSERT_EQ(a.Status("p", Set("/RoomCode/1", nullptr)), "ok");
    EXPECT_EQ(a.Status("p", Set("/RoomCode/4", "w")), "ok");
}

TEST_P(QuotaTest, ListensPerConnection) {
    TestClient a(db);
    SignIn(a, "userA");
    ASSERT_EQ(a.Status("q", {{"p", "/RoomCode/1"}, {"h", ""}}), "ok");
    ASSERT_EQ(a.Status("q", {{"p", "/Status/1"}, {"h", ""}}), "ok");
    EXPECT_EQ(a.Status("q", {{"p", "/RoomCode/2"}, {"h", ""}}), "permission_denied");
    EXPECT_EQ(a.Status("q", {{"p", "/RoomCode/1"}, {"h", "x"}}), "ok"); // the same listen again
    ASSERT_EQ(a.Status("n", {{"p", "/Status/1"}}), "ok");
    EXPECT_EQ(a.Status("q", {{"p", "/RoomCode/2"}, {"h", ""}}), "ok");
    EXPECT_EQ(Refused("listens"), 1u);
    EXPECT_EQ(db.GetStats().listeners, 2u);
}

TEST_P(QuotaTest, OnDisconnectWritesAndBytesPerUserOverAllConnections) {
    TestClient a(db);
    SignIn(a, "userA");
    {
        TestClient a2(db);
        SignIn(a2, "userA");
        ASSERT_EQ(a.Status("o", Set("/RoomCode/1", nullptr)), "ok");
        ASSERT_EQ(a2.Status("o", Set("/Status/1/p1", "gone")), "ok");
        // A third from either connection is one too many.
        EXPECT_EQ(a.Status("o", Set("/Status/1/p2", 1)), "permission_denied");
        EXPECT_EQ(a2.Status("om", {{"p", "/Status/1"}, {"d", {{"x", 1}}}}), "permission_denied");
        EXPECT_EQ(Refused("on_disconnect"), 2u);
        // Cancelling gives one back.
        ASSERT_EQ(a.Status("oc", {{"p", "/RoomCode/1"}, {"d", nullptr}}), "ok");
        EXPECT_EQ(a.Status("o", Set("/Status/1/big", std::string(200, 'b'))), "too_big");
        EXPECT_EQ(Refused("on_disconnect_bytes"), 1u);
        EXPECT_EQ(a.Status("o", Set("/RoomCode/1", nullptr)), "ok");
    }
    // a2's write ran when it went, and its place is free again.
    EXPECT_TRUE(test::Eventually([&] { return db.Read(*Path::Parse("/Status/1/p1")) == "gone"; }));
    EXPECT_EQ(a.Status("o", Set("/Status/1/p2", std::string(60, 'c'))), "ok");
}

TEST_P(QuotaTest, ARevokedUserIsSignedOutAndItsTokensRefused) {
    TestClient a(db), b(db);
    SignIn(a, "userA");
    SignIn(b, "userB");
    ASSERT_EQ(a.Status("p", Set("/RoomCode/1", "x")), "ok");
    ASSERT_TRUE(auth.Revoke("userA"));
    EXPECT_EQ(db.SignOutUser("userA"), 1u);
    EXPECT_EQ(a.Messages().back()["d"]["a"], "ac"); // the client drops its token
    EXPECT_EQ(a.Status("p", Set("/RoomCode/1", "y")), "permission_denied");
    EXPECT_EQ(a.Status("auth", {{"cred", auth.IssueIdToken("userA", nowMs / 1000, 0)}}), "invalid_token");
    EXPECT_EQ(Refused("revoked"), 1u);
    EXPECT_EQ(b.Status("p", Set("/RoomCode/2", "z")), "ok");
    EXPECT_TRUE(db.SignedIn(b.Id()));
    EXPECT_FALSE(db.SignedIn(a.Id()));
}

} // namespace
} // namespace velkoda::rtdb

namespace velkoda::rtdb {
namespace {

// A user signs in on a few connections at once (a phone needs one, two while
// it reconnects): filling the server takes as many users as connections / 4.
TEST_P(QuotaTest, ConnectionsPerUser) {
    std::vector<std::unique_ptr<TestClient>> phones;
    for (int i = 0; i < 4; ++i) {
        phones.push_back(std::make_unique<TestClient>(db));
        SignIn(*phones.back(), "userA");
    }
    TestClient fifth(db), other(db);
    const auto token = auth.IssueIdToken("userA", nowMs / 1000, nowMs / 1000);
    EXPECT_EQ(fifth.Status("auth", {{"cred", token}}), "invalid_token");
    EXPECT_EQ(Refused("user_connections"), 1u);
    EXPECT_FALSE(db.SignedIn(fifth.Id()));
    SignIn(other, "userB"); // another user is not affected
    EXPECT_EQ(phones[0]->Status("auth", {{"cred", token}}), "ok") << "signing in again on one of its own";
    phones[0]->Close(); // an old connection goes: the place is free again
    EXPECT_EQ(fifth.Status("auth", {{"cred", token}}), "ok");
}

INSTANTIATE_TEST_SUITE_P(Stores, QuotaTest, ::testing::Values(test::StoreKind::Local, test::StoreKind::Redis),
                         test::StoreName);

} // namespace
} // namespace velkoda::rtdb
