// The database client and the sign-in against the real velkoda server on
// loopback: two phones exchanging room records, deletes, one-shot reads,
// on-disconnect writes, reconnects, large messages, the stored user and the
// token refresh.
#include "OnlineServerFixture.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

using namespace velkoda;
using namespace velkoda::testing;
using namespace std::chrono_literals;

namespace {

// The tests share this path without disturbing each other, as each one starts its own server with
// an in-memory store.
constexpr const char* kRoom = "RoomCode/12345678";

TEST_F(OnlineServerTest, TwoPhonesSeeEachOthersWritesDeletesAndReads) {
    auto a = Phone("a");
    auto b = Phone("b");
    ASSERT_TRUE(SignIn(*a));
    ASSERT_TRUE(SignIn(*b));
    // Each phone has its own folder, so each anonymous sign-in has to create a separate user.
    EXPECT_NE(a->SignIn().CurrentUser()->uid, b->SignIn().CurrentUser()->uid);

    Values seenByA, seenByB;
    auto subA = a->Db().Listen(kRoom, seenByA.Listener());
    ASSERT_TRUE(PollUntil({&a->Service()}, [&] { return !seenByA.seen.empty(); }));
    // A path with no data is a successful answer: ok is true while Exists() is false and the child
    // count is 0.
    EXPECT_TRUE(seenByA.seen[0].ok);
    EXPECT_FALSE(seenByA.seen[0].Exists());
    EXPECT_EQ(seenByA.seen[0].childrenCount, 0u);
    EXPECT_TRUE(a->Db().Connected());

    a->Db().SetRawJson(kRoom, R"({"EncString":"ENV-n1"})");
    auto read = b->Db().Read(kRoom);
    ASSERT_TRUE(PollUntil({&a->Service(), &b->Service()}, [&] { return read->IsDone(); }));
    // B's read may overtake A's write; read again until the write is in.
    for (int i = 0; i < 50 && read->Result().valueJson == "null"; ++i) {
        read = b->Db().Read(kRoom);
        PollUntil({&a->Service(), &b->Service()}, [&] { return read->IsDone(); });
    }
    EXPECT_TRUE(read->Result().ok);
    EXPECT_EQ(read->Result().valueJson, R"({"EncString":"ENV-n1"})");
    EXPECT_EQ(read->Result().childrenCount, 1u);

    auto subB = b->Db().Listen(kRoom, seenByB.Listener());
    b->Db().SetRawJson(kRoom, R"({"EncString":"ENV-n2"})");
    ASSERT_TRUE(PollUntil({&a->Service(), &b->Service()}, [&] {
        return seenByA.Has(R"({"EncString":"ENV-n2"})") && seenByB.Has(R"({"EncString":"ENV-n2"})");
    }));
    // Has looks through the whole history, so this shows that A was also told of its own first
    // write and not only of B's later one.
    EXPECT_TRUE(seenByA.Has(R"({"EncString":"ENV-n1"})"));

    // Deleting notifies every listener, the deleting phone's too, with no children.
    a->Db().SetRawJson(kRoom, "null");
    // Checks the last snapshot only, because the first one A received was empty as well and would
    // satisfy a search of the history.
    auto gone = [](const Values& v) {
        return !v.seen.empty() && v.seen.back().ok && v.seen.back().childrenCount == 0;
    };
    ASSERT_TRUE(PollUntil({&a->Service(), &b->Service()}, [&] { return gone(seenByA) && gone(seenByB); }));

    // A cancelled subscription hears nothing more.
    subB->Cancel();
    // The count is taken after Cancel, and A's next snapshot proves that the new write went
    // through. B is then polled for another 200 ms, so a late push would show up as a higher
    // count.
    const auto countB = seenByB.seen.size();
    a->Db().SetRawJson(kRoom, R"({"EncString":"again"})");
    ASSERT_TRUE(
        PollUntil({&a->Service(), &b->Service()}, [&] { return seenByA.Has(R"({"EncString":"again"})"); }));
    PollUntil(
        {&b->Service()}, [] { return false; }, 200ms);
    EXPECT_EQ(seenByB.seen.size(), countB);
}

TEST_F(OnlineServerTest, RefusedAndUnusableRequestsReportErrorsOrVanish) {
    auto a = Phone("a");
    ASSERT_TRUE(SignIn(*a));
    Values outside, badPath;
    // The server keeps everything outside the room areas closed.
    auto s1 = a->Db().Listen("Secrets/x", outside.Listener());
    // This one is inside the room area, so it is the "." in the key that makes it unusable, not
    // the access rules.
    auto s2 = a->Db().Listen("RoomCode/a.b", badPath.Listener());
    auto read = a->Db().Read("Secrets/x");
    ASSERT_TRUE(PollUntil({&a->Service()},
                          [&] { return !outside.seen.empty() && !badPath.seen.empty() && read->IsDone(); }));
    EXPECT_FALSE(outside.seen[0].ok);
    EXPECT_EQ(outside.seen[0].error, "permission_denied");
    EXPECT_FALSE(badPath.seen[0].ok);
    EXPECT_FALSE(read->Result().ok);
    // A write that is not JSON is dropped; the connection carries on.
    Values room;
    auto s3 = a->Db().Listen(kRoom, room.Listener());
    a->Db().SetRawJson(kRoom, "{not json");
    // Sent right behind the bad write on the same client; its arrival shows that the bad one
    // neither closed the connection nor blocked the queue.
    a->Db().SetRawJson(kRoom, R"({"EncString":"ok"})");
    ASSERT_TRUE(PollUntil({&a->Service()}, [&] { return room.Has(R"({"EncString":"ok"})"); }));
}

TEST_F(OnlineServerTest, OnDisconnectWriteRunsAndReconnectResendsListensAndCredential) {
    auto a = Phone("a");
    auto b = Phone("b");
    ASSERT_TRUE(SignIn(*a));
    ASSERT_TRUE(SignIn(*b));
    Values seenByA, seenByB;
    auto subA = a->Db().Listen(kRoom, seenByA.Listener());
    auto subB = b->Db().Listen(kRoom, seenByB.Listener());
    a->Db().SetRawJson(kRoom, R"({"EncString":"ENV-n1"})");
    // Registers a delete that the server carries out when A's connection ends. B can see it only
    // if the server does so, since A itself sends no delete.
    a->Db().OnDisconnectSet(kRoom, "null");
    ASSERT_TRUE(
        PollUntil({&a->Service(), &b->Service()}, [&] { return seenByB.Has(R"({"EncString":"ENV-n1"})"); }));
    // Let the registration's answer arrive before the drop.
    auto fence = a->Db().Read("Status/12345678");
    ASSERT_TRUE(PollUntil({&a->Service()}, [&] { return fence->IsDone(); }));

    a->Db().DropConnection();
    // Calling back() is fine here because the wait above already put a snapshot into B's list.
    ASSERT_TRUE(PollUntil({&a->Service(), &b->Service()},
                          [&] { return seenByB.seen.back().ok && seenByB.seen.back().childrenCount == 0; }));

    // A comes back by itself, signed in and listening again: B's next write reaches it.
    ASSERT_TRUE(
        PollUntil({&a->Service()}, [&] { return a->Db().ConnectionCount() >= 2 && a->Db().Connected(); }));
    b->Db().SetRawJson(kRoom, R"({"EncString":"ENV-n2"})");
    ASSERT_TRUE(
        PollUntil({&a->Service(), &b->Service()}, [&] { return seenByA.Has(R"({"EncString":"ENV-n2"})"); }));
}

TEST_F(OnlineServerTest, WritesMadeWhileDisconnectedGoOutAfterTheReconnect) {
    auto a = Phone("a");
    auto b = Phone("b");
    ASSERT_TRUE(SignIn(*a));
    ASSERT_TRUE(SignIn(*b));
    Values seenByB;
    auto subB = b->Db().Listen(kRoom, seenByB.Listener());
    // Waits for B's first snapshot, so its listener is active before A starts writing.
    ASSERT_TRUE(PollUntil({&b->Service()}, [&] { return !seenByB.seen.empty(); }));
    a->Db().SetRawJson(kRoom, R"({"EncString":"first"})");
    ASSERT_TRUE(
        PollUntil({&a->Service(), &b->Service()}, [&] { return seenByB.Has(R"({"EncString":"first"})"); }));
    // The first write has already been seen by B, so only the second depends on the queue
    // surviving the reconnect.
    a->Db().DropConnection();
    a->Db().SetRawJson(kRoom, R"({"EncString":"second"})"); // queued while the socket is down
    ASSERT_TRUE(
        PollUntil({&a->Service(), &b->Service()}, [&] { return seenByB.Has(R"({"EncString":"second"})"); }));
}

TEST_F(OnlineServerTest, ARefusedTokenIsRefreshedAndTheConnectionComesBack) {
    auto a = Phone("a");
    ASSERT_TRUE(SignIn(*a));
    Values seen;
    auto sub = a->Db().Listen(kRoom, seen.Listener());
    ASSERT_TRUE(PollUntil({&a->Service()}, [&] { return !seen.seen.empty(); }));
    // Both baselines are taken before the bad token is set. A later expiry shows that a new token
    // was fetched, and a higher connection count shows that the socket was really replaced.
    const auto expiry = a->SignIn().TokenExpiry();
    const int before = a->Db().ConnectionCount();
    // A token the service refuses: the client drops the socket, fetches a new
    // token and reconnects with it.
    a->Db().SetAuthToken("eyJhbGciOiJub25lIn0.eyJpYXQiOjF9.forged");
    ASSERT_TRUE(PollUntil({&a->Service()}, [&] { return a->SignIn().TokenExpiry() > expiry; }));
    ASSERT_TRUE(PollUntil({&a->Service()},
                          [&] { return a->Db().ConnectionCount() > before && a->Db().Connected(); }));
    // A fresh listener and a write of its own show that the new connection is signed in, not just
    // open.
    Values after;
    auto sub2 = a->Db().Listen(kRoom, after.Listener());
    a->Db().SetRawJson(kRoom, R"({"EncString":"still-here"})");
    ASSERT_TRUE(PollUntil({&a->Service()}, [&] { return after.Has(R"({"EncString":"still-here"})"); }));
}

TEST_F(OnlineServerTest, LargeValuesTravelSplitOnCharacterBoundaries) {
    auto a = Phone("a");
    auto b = Phone("b");
    ASSERT_TRUE(SignIn(*a));
    ASSERT_TRUE(SignIn(*b));
    // Each round adds 7 bytes (1 + 2 + 4), so the loop stops after 5715 rounds at 40005 bytes.
    // Mixing the widths means that a split at a fixed byte count can fall inside a character; B
    // must still get the exact text.
    std::string big;
    while (big.size() < 40000)
        big += "x\xC3\xA9\xF0\x9F\x98\x80"; // x, é, an emoji
    const std::string value = R"({"EncString":")" + big + "\"}";
    Values seenByB;
    auto subB = b->Db().Listen(kRoom, seenByB.Listener());
    a->Db().SetRawJson(kRoom, value);
    ASSERT_TRUE(PollUntil({&a->Service(), &b->Service()}, [&] { return seenByB.Has(value); }));
}

TEST_F(OnlineServerTest, TheSignedInUserIsKeptOwnerOnlyAndReusedAtTheNextStart) {
    std::string uid;
    {
        auto first = Phone("p");
        EXPECT_FALSE(first->SignIn().CurrentUser());
        ASSERT_TRUE(SignIn(*first));
        uid = first->SignIn().CurrentUser()->uid;
        EXPECT_EQ(first->SignIn().CurrentUser()->providerId, "anonymous");
    }
    const auto file = dataRoot / "p" / net::OnlineStack::kUserFile;
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    // The mask strips the file type bits and leaves the permissions: read and write for the owner,
    // nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    auto again = Phone("p");
    // No sign-in has been made on this stack yet; the user is there as soon as it is constructed.
    ASSERT_TRUE(again->SignIn().CurrentUser());
    EXPECT_EQ(again->SignIn().CurrentUser()->uid, uid);
    // The stored token works: the database accepts this phone's writes to a room.
    Values seen;
    auto sub = again->Db().Listen(kRoom, seen.Listener());
    again->Db().SetRawJson(kRoom, R"({"EncString":"back"})");
    ASSERT_TRUE(PollUntil({&again->Service()}, [&] { return seen.Has(R"({"EncString":"back"})"); }));
    // Signing in again gives the same user.
    auto task = again->SignIn().SignInAnonymously();
    ASSERT_TRUE(PollUntil({&again->Service()}, [&] { return task->IsDone(); }));
    EXPECT_EQ(task->User()->uid, uid);
}

TEST_F(OnlineServerTest, TokensAreRefreshedBeforeTheyExpire) {
    // Built from the single parts instead of Phone, because the refresh margin is an option of
    // AuthClient itself.
    net::NetService service;
    net::HttpClient http(service);
    net::AuthClientOptions options;
    options.signInUrl = Settings().signInUrl;
    options.apiKey = "velkoda-local";
    // The refresh is due at lifetime minus margin: 3600 - 3599 = 1 second after sign-in, well
    // inside the 5000 ms wait below.
    options.refreshMargin = 3599s; // the server's tokens live 3600 s: refresh within a second
    net::AuthClient auth(service, http, options);
    std::vector<std::string> tokens;
    // The listener can also be called without a token, so only real ones are collected. The first
    // comes from the sign-in, and the second can come only from the refresh, as nothing else here
    // asks for one.
    auth.SetTokenListener([&](std::optional<std::string> t) {
        if (t) tokens.push_back(*t);
    });
    auto task = auth.SignInAnonymously();
    ASSERT_TRUE(PollUntil({&service}, [&] { return task->IsDone(); }));
    ASSERT_EQ(task->Result(), net::SignInTask::Outcome::Succeeded);
    const auto firstExpiry = auth.TokenExpiry();
    ASSERT_TRUE(PollUntil(
        {&service}, [&] { return tokens.size() >= 2; }, 5000ms));
    EXPECT_GT(auth.TokenExpiry(), firstExpiry);
    // A refresh replaces the token but must keep the user.
    EXPECT_EQ(auth.CurrentUser()->uid, task->User()->uid);
}

TEST_F(OnlineServerTest, SignInFailuresAreReportedAsFaults) {
    net::NetService service;
    net::HttpClient http(service);
    net::AuthClientOptions options;
    // The server is up and only the path is wrong, so the fault comes from the answer and not from
    // a failed connection.
    options.signInUrl = "http://127.0.0.1:" + std::to_string(port) + "/nothing-here";
    net::AuthClient auth(service, http, options);
    auto task = auth.SignInAnonymously();
    ASSERT_TRUE(PollUntil({&service}, [&] { return task->IsDone(); }));
    EXPECT_EQ(task->Result(), net::SignInTask::Outcome::Faulted);
    EXPECT_FALSE(task->Error().empty());
    // A failed sign-in must not leave a partly filled user behind.
    EXPECT_FALSE(auth.CurrentUser());
}

// A stored user file that cannot be used, for any reason, is set aside with a
// warning and a new anonymous user is made; nothing in it ends the game.
TEST_F(OnlineServerTest, ADamagedOrForeignStoredUserIsSetAsideAndANewOneMade) {
    // The first two cases carry the right service address, so they fail on the type of a field and
    // not on the address.
    const std::string service = Settings().signInUrl;
    struct Case {
        const char* what;
        std::string text;
        const char* aside;
    };
    // The first four cannot be read as a user and get the suffix ".damaged". The last one is well
    // formed but belongs to another address, so it is kept under ".other-service".
    const std::vector<Case> cases = {
        {"a number for a text", R"({"service":")" + service + R"(","uid":5,"refreshToken":"r"})", ".damaged"},
        {"a text for a number",
         R"({"service":")" + service + R"(","uid":"u","refreshToken":"r","expiresAtMs":"soon"})", ".damaged"},
        {"not an object", "[1,2]", ".damaged"},
        {"not JSON", "{\"uid\":", ".damaged"},
        {"another service's user", R"({"service":"http://elsewhere","uid":"u","refreshToken":"r"})",
         ".other-service"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case gets its own folder, bad0 to bad4, so a file set aside by one cannot satisfy
        // the check of another.
        const std::string name = "bad" + std::to_string(n++);
        const auto dir = dataRoot / name;
        std::filesystem::create_directories(dir);
        const auto file = dir / net::OnlineStack::kUserFile;
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the stack reads it.
        std::ofstream(file) << c.text;
        std::vector<std::string> warnings;
        auto settings = Settings();
        // The callback refers to the warnings vector, which is declared before the stack and
        // therefore outlives it.
        settings.warn = [&](const std::string& w) { warnings.push_back(w); };
        net::OnlineStack phone(settings, dir.string());
        EXPECT_FALSE(phone.SignIn().CurrentUser());
        // The file is examined while the stack is being constructed, so the warning is already
        // there and must come exactly once.
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("set aside"), std::string::npos) << warnings[0];
        EXPECT_TRUE(std::filesystem::exists(file.string() + c.aside));
        ASSERT_TRUE(SignIn(phone)) << "a new anonymous user";
        // Two of the stored files hold the uid "u"; getting it back would mean that a rejected
        // file was used after all.
        EXPECT_NE(phone.SignIn().CurrentUser()->uid, "u");
    }
}

TEST(SignInAnswers, AMalformedAnswerIsAFailedSignIn) {
    server::SetLogLevel(server::LogLevel::Error);
    server::Server answers;
    std::string body;
    // The route stands in for the sign-in service and returns whatever body holds at that moment,
    // so one server serves all cases.
    answers.Routes().AddRoute(
        "POST", "/identitytoolkit.googleapis.com/v1/accounts:signUp",
        [&body](const server::HttpRequest&) { return server::HttpResponse::Text(200, body); });
    server::ServerConfig config;
    config.port = 0;
    const auto port = answers.Start(config);
    // Each answer is valid JSON with status 200 but has a field of the wrong type: a number for
    // localId, an array for idToken, and an object for refreshToken together with an array for
    // expiresIn.
    for (const std::string answer :
         {R"({"localId":7,"idToken":"t","refreshToken":"r"})",
          R"({"localId":"u","idToken":["t"],"refreshToken":"r"})",
          R"({"localId":"u","idToken":"t","refreshToken":{"r":1},"expiresIn":[]})"}) {
        SCOPED_TRACE(answer);
        body = answer;
        // New client objects for each answer, so no user or token carries over from the case
        // before.
        net::NetService service;
        net::HttpClient http(service);
        net::AuthClientOptions options;
        options.signInUrl = "http://127.0.0.1:" + std::to_string(port);
        net::AuthClient auth(service, http, options);
        auto task = auth.SignInAnonymously();
        ASSERT_TRUE(PollUntil({&service}, [&] { return task->IsDone(); }));
        // The task has to end as Faulted; a type error that escaped from parsing would end the
        // test run instead.
        EXPECT_EQ(task->Result(), net::SignInTask::Outcome::Faulted);
        EXPECT_FALSE(auth.CurrentUser());
    }
    // Stopped explicitly while body is still alive: it is declared after the server, so it would
    // be destroyed first although the route refers to it.
    answers.Stop();
}

} // namespace
