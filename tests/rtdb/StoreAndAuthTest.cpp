/*
 * Runs a whole server on a temporary directory, destroys it, builds another on the same directory
 * and compares what is read back. The directory is all the two servers share, so the data, the
 * room members and the signing secret must come from its files. The last test uses the auth
 * service alone and passes the tokens from each answer into the next request: sign-up, lookup,
 * then refresh.
 */
#include "RtdbTestClient.h"
#include "TempDir.h"
#include "auth/AuthService.h"
#include "auth/SecretFile.h"
#include "store/JournalStore.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velkoda {
namespace {

using testing::ReadAll;
using testing::TempDir;

using nlohmann::json;
using rtdb::Path;

// The database is built from the store and the auth service, so it is declared after them and
// destroyed first. Test clients detach in their destructor, so they must be closed or destroyed
// before their Server.
struct Server {
    // The default of 64 MiB is far above what a small test writes, so a test that wants compaction
    // passes its own limit.
    explicit Server(const std::filesystem::path& dir, std::uintmax_t compactAfter = 64u << 20)
        // One user fills many rooms here: lift its room quota.
        : store(dir, {compactAfter}), auth(auth::SecretFile::LoadOrCreate(dir), "demo"),
          db(store, auth, rtdb::DatabaseOptions{false, {}, rtdb::Quotas{1000}}) {
        db.Open();
    }
    std::string Token(const std::string& uid) const {
        // No clock is given to the database here, so tokens are issued at the real time, in
        // seconds.
        auto now = static_cast<std::int64_t>(::time(nullptr));
        return auth.IssueIdToken(uid, now, now);
    }
    store::JournalStore store;
    auth::AuthService auth;
    rtdb::Database db;
};

TEST(JournalStoreTest, AcknowledgedWritesAndMembersSurviveARestart) {
    TempDir dir;
    {
        Server s(dir.path);
        rtdb::test::TestClient a(s.db), b(s.db);
        ASSERT_EQ(a.Status("auth", {{"cred", s.Token("userA")}}), "ok");
        ASSERT_EQ(b.Status("auth", {{"cred", s.Token("userB")}}), "ok");
        ASSERT_EQ(a.Status("p", {{"p", "/RoomCode/1"}, {"d", {{"EncString", "n1"}}}}), "ok");
        // The second writer fills the room: after the restart userC is refused, while userA can
        // still read.
        ASSERT_EQ(b.Status("p", {{"p", "/RoomCode/1"}, {"d", {{"EncString", "n2"}}}}), "ok");
        ASSERT_EQ(a.Status("m", {{"p", "/Status/1"}, {"d", {{"p1", "t1"}, {"p2", "t2"}}}}), "ok");
        a.Close();
        b.Close();
        // No clean shutdown: the journal alone must carry it. Add the torn
        // line a crash in the middle of an append leaves behind.
        std::ofstream(dir.path / "rtdb.journal", std::ios::app) << R"({"o":"s","p":"/RoomCode/1","d":)";
    }
    Server s(dir.path);
    // The torn record names this same path, so finding "n2" shows that loading dropped it and kept
    // the last whole write.
    EXPECT_EQ(s.db.Read(*Path::Parse("/RoomCode/1")), (json{{"EncString", "n2"}}));
    EXPECT_EQ(s.db.Read(*Path::Parse("/Status/1")), (json{{"p1", "t1"}, {"p2", "t2"}}));
    // The room is still full after the restart, and the secret is the same.
    rtdb::test::TestClient c(s.db), a(s.db);
    ASSERT_EQ(c.Status("auth", {{"cred", s.Token("userC")}}), "ok");
    EXPECT_EQ(c.Status("g", {{"p", "/RoomCode/1"}}), "permission_denied");
    ASSERT_EQ(a.Status("auth", {{"cred", s.Token("userA")}}), "ok");
    EXPECT_EQ(a.Status("g", {{"p", "/RoomCode/1"}}), "ok");
}

TEST(JournalStoreTest, CompactionKeepsEverythingAndEmptiesTheJournal) {
    TempDir dir;
    {
        Server s(dir.path, 2000); // compact after ~2 KB of journal
        rtdb::test::TestClient a(s.db);
        ASSERT_EQ(a.Status("auth", {{"cred", s.Token("userA")}}), "ok");
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(a.Status("p", {{"p", "/RoomCode/" + std::to_string(i)}, {"d", i}}), "ok");
        // A record takes over 30 bytes, so 100 of them would pass 3000 without compaction. The
        // margin above 2000 leaves room for the record that crosses the limit.
        EXPECT_LT(std::filesystem::file_size(dir.path / "rtdb.journal"), 2100u);
    }
    Server s(dir.path);
    // A value may come back from the snapshot or from the journal written after it; reading all
    // 100 covers both.
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(s.db.Read(*Path::Parse("/RoomCode/" + std::to_string(i))), i);
    struct stat st {};
    ASSERT_EQ(::stat((dir.path / "rtdb.snapshot.json").c_str(), &st), 0);
    // The mask keeps the group and other bits: 0600 gives 0, while 0644 would give 044 and fail.
    EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST(AuthServiceTest, SignUpLookupAndRefresh) {
    TempDir dir;
    std::string secret = auth::SecretFile::LoadOrCreate(dir.path);
    struct stat st {};
    ASSERT_EQ(::stat((dir.path / auth::SecretFile::kFileName).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A second call must return the stored secret, since a new one would make tokens signed
    // earlier fail after a restart.
    EXPECT_EQ(auth::SecretFile::LoadOrCreate(dir.path), secret);

    auth::AuthService svc(secret, "demo");
    // Handle takes milliseconds and VerifyIdToken takes seconds, hence the division by 1000 below.
    std::int64_t now = 1'800'000'000'000;
    auto up = svc.Handle("POST", "/identitytoolkit.googleapis.com/v1/accounts:signUp?key=k",
                         R"({"returnSecureToken":true})", now);
    ASSERT_EQ(up.status, 200);
    auto u = json::parse(up.body);
    std::string uid = u["localId"];
    EXPECT_EQ(uid.size(), 28u);
    EXPECT_EQ(u["expiresIn"], "3600");
    EXPECT_TRUE(svc.VerifyIdToken(u["idToken"].get<std::string>(), now / 1000, false).ok);
    // A refresh token is not an ID token.
    EXPECT_FALSE(svc.VerifyIdToken(u["refreshToken"].get<std::string>(), now / 1000, false).ok);

    auto look = svc.Handle("POST", "/identitytoolkit.googleapis.com/v1/accounts:lookup?key=k",
                           json{{"idToken", u["idToken"]}}.dump(), now);
    ASSERT_EQ(look.status, 200);
    EXPECT_EQ(json::parse(look.body)["users"][0]["localId"], uid);

    std::string form = "grant_type=refresh_token&refresh_token=" + u["refreshToken"].get<std::string>();
    // Two hours on, the ID token from sign-up is past its 3600 seconds, but the refresh token must
    // still work.
    auto ref = svc.Handle("POST", "/securetoken.googleapis.com/v1/token?key=k", form, now + 7200'000);
    ASSERT_EQ(ref.status, 200);
    auto r = json::parse(ref.body);
    // Verified at the same later moment, 7200 seconds on, so the token has to be a new one for the
    // same user.
    auto v = svc.VerifyIdToken(r["access_token"].get<std::string>(), now / 1000 + 7200, false);
    ASSERT_TRUE(v.ok);
    EXPECT_EQ(v.claims["sub"], uid);

    // The reverse of the check above: an ID token is not accepted as a refresh token either.
    auto bad = svc.Handle("POST", "/securetoken.googleapis.com/v1/token",
                          "grant_type=refresh_token&refresh_token=" + u["idToken"].get<std::string>(), now);
    EXPECT_EQ(bad.status, 400);
    EXPECT_EQ(json::parse(bad.body)["error"]["message"], "INVALID_REFRESH_TOKEN");
    // A browser may send this preflight before a cross-origin POST, so it is answered without a
    // token or body.
    EXPECT_EQ(svc.Handle("OPTIONS", "/securetoken.googleapis.com/v1/token", "", now).status, 204);
}

} // namespace
} // namespace velkoda
