// The database client against a scripted peer, for what the real server
// never does: an answer with no value pushed, pushes at ancestor and
// descendant paths, segmented messages, a shutdown, a move to another host,
// idle keepalives; and what the client sends again after a reconnect.
#include "FakeDbServer.h"

#include "platform/net/RealtimeDatabase.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <thread>

using namespace velkoda;
using namespace velkoda::testing;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

struct Client {
    explicit Client(std::uint16_t port, std::chrono::seconds keepalive = 45s,
                    std::chrono::milliseconds tokenWait = 10000ms,
                    const std::function<void(net::RealtimeDatabaseOptions&)>& tune = {}) {
        net::RealtimeDatabaseOptions o;
        o.url = "ws://127.0.0.1:" + std::to_string(port) + "?ns=demo";
        o.firstBackoff = 20ms;
        o.keepalive = keepalive;
        o.tokenWait = tokenWait;
        if (tune) tune(o);
        db = std::make_unique<net::RealtimeDatabase>(service, o);
    }
    bool PollUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit = 3000ms) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            service.Poll();
            if (pred()) return true;
            std::this_thread::sleep_for(2ms);
        }
        return pred();
    }
    net::NetService service;
    std::unique_ptr<net::RealtimeDatabase> db;
    std::vector<net::DbSnapshot> values;
    net::DbListener Listener() {
        return [this](const net::DbSnapshot& s) { values.push_back(s); };
    }
    std::string Last() const { return values.empty() ? "" : values.back().valueJson; }
};

void Handshake(FakeDbServer& server, const std::string& session) {
    server.Send(json{
        {"t", "c"},
        {"d",
         {{"t", "h"},
          {"d",
           {{"ts", 1}, {"v", "5"}, {"h", "127.0.0.1:" + std::to_string(server.Port())}, {"s", session}}}}}}
                    .dump());
}
std::int64_t RequestNumber(const std::string& frame) {
    return json::parse(frame)["d"]["r"].get<std::int64_t>();
}
void Answer(FakeDbServer& server, std::int64_t r, const json& data = json::object()) {
    server.Send(json{{"t", "d"}, {"d", {{"r", r}, {"b", {{"s", "ok"}, {"d", data}}}}}}.dump());
}
void Push(FakeDbServer& server, const std::string& action, const std::string& path, const json& data) {
    server.Send(json{{"t", "d"}, {"d", {{"a", action}, {"b", {{"p", path}, {"d", data}}}}}}.dump());
}

TEST(DbProtocol, ListenValuesFollowEveryShapeOfPush) {
    FakeDbServer server;
    Client c(server.Port());
    auto sub = c.db->Listen("RoomCode/1", c.Listener());
    ASSERT_TRUE(server.WaitForConnections(1));
    EXPECT_EQ(server.LastTarget(), "/.ws?v=5&ns=demo");
    Handshake(server, "sess-1");
    EXPECT_EQ(RequestNumber(server.WaitFor(R"("a":"s")")), 1);
    const std::string listen = server.WaitFor(R"("a":"q")");
    EXPECT_EQ(json::parse(listen)["d"]["b"]["p"], "/RoomCode/1");

    // An answer with nothing pushed: the location is empty.
    Answer(server, RequestNumber(listen));
    ASSERT_TRUE(c.PollUntil([&] { return c.values.size() == 1; }));
    EXPECT_EQ(c.Last(), "null");
    EXPECT_EQ(c.values[0].childrenCount, 0u);

    Push(server, "d", "RoomCode/1/EncString", "x"); // a descendant, without the leading slash
    ASSERT_TRUE(c.PollUntil([&] { return c.Last() == R"({"EncString":"x"})"; }));
    EXPECT_EQ(c.values.back().childrenCount, 1u);

    // A merge, split into counted segments.
    const std::string merge =
        json{
            {"t", "d"},
            {"d", {{"a", "m"}, {"b", {{"p", "/RoomCode/1"}, {"d", {{"p2", true}, {"EncString", nullptr}}}}}}}}
            .dump();
    server.Send("2");
    server.Send(merge.substr(0, 20));
    server.Send(merge.substr(20));
    ASSERT_TRUE(c.PollUntil([&] { return c.Last() == R"({"p2":true})"; }));

    Push(server, "d", "/", json{{"RoomCode", {{"1", {{"z", 1}}}}}, {"Other", 5}}); // an ancestor
    ASSERT_TRUE(c.PollUntil([&] { return c.Last() == R"({"z":1})"; }));
    const auto count = c.values.size();
    Push(server, "d", "/Other", 6);        // elsewhere: no notification
    Push(server, "d", "/RoomCode/1/z", 1); // the same value again: none either

    // A path a listen covers is read from its value, with nothing sent.
    auto covered = c.db->Read("RoomCode/1/z");
    ASSERT_TRUE(c.PollUntil([&] { return covered->IsDone(); }));
    EXPECT_EQ(covered->Result().valueJson, "1");
    auto other = c.db->Read("RoomCode/2");
    const std::string get = server.WaitFor(R"("a":"g")");
    ASSERT_FALSE(get.empty());
    EXPECT_EQ(json::parse(get)["d"]["b"]["p"], "/RoomCode/2");
    Answer(server, RequestNumber(get), json{{"k", 1}});
    ASSERT_TRUE(c.PollUntil([&] { return other->IsDone(); }));
    EXPECT_EQ(other->Result().valueJson, R"({"k":1})");
    EXPECT_EQ(c.values.size(), count);
}

TEST(DbProtocol, AReconnectSendsAgainWhatWasUnansweredAndSeesARoomGoneMeanwhile) {
    FakeDbServer server;
    Client c(server.Port());
    auto sub = c.db->Listen("RoomCode/1", c.Listener());
    ASSERT_TRUE(server.WaitForConnections(1));
    Handshake(server, "sess-1");
    const std::string listen = server.WaitFor(R"("a":"q")");
    Push(server, "d", "/RoomCode/1", json{{"EncString", "x"}});
    Answer(server, RequestNumber(listen));
    ASSERT_TRUE(c.PollUntil([&] { return c.Last() == R"({"EncString":"x"})"; }));

    c.db->SetRawJson("RoomCode/1", R"({"EncString":"y"})"); // left unanswered
    const std::string write = server.WaitFor(R"("a":"p")");
    ASSERT_TRUE(c.PollUntil([&] { return c.Last() == R"({"EncString":"y"})"; })) << "own writes show at once";
    c.db->OnDisconnectSet("RoomCode/1", "null");
    Answer(server, RequestNumber(server.WaitFor(R"("a":"o")")));
    c.PollUntil([] { return false; }, 100ms); // the answer is in

    server.Drop();
    ASSERT_TRUE(server.WaitForConnections(2));
    EXPECT_EQ(server.LastTarget(), "/.ws?v=5&ls=sess-1&ns=demo");
    Handshake(server, "sess-2");
    std::vector<std::string> resent;
    for (std::string f; (f = server.NextFrame(300ms)) != "";)
        resent.push_back(f);
    bool listenAgain = false, writeAgain = false;
    for (const auto& f : resent) {
        if (f == "<closed>") continue;
        const auto j = json::parse(f)["d"];
        EXPECT_NE(j["a"], "s") << "the stats message goes on the first connection only";
        EXPECT_NE(j["a"], "o") << "an answered registration is not made twice";
        listenAgain |= j["a"] == "q";
        if (j["a"] == "p") {
            writeAgain = true;
            EXPECT_EQ(j["b"], json::parse(write)["d"]["b"]);
            EXPECT_GT(j["r"], json::parse(write)["d"]["r"]); // numbers keep counting up
            // The room is gone and the rules refuse the write into it.
            server.Send(json{{"t", "d"}, {"d", {{"r", j["r"]}, {"b", {{"s", "permission_denied"}}}}}}.dump());
        }
        if (j["a"] == "q") Answer(server, j["r"].get<std::int64_t>()); // nothing pushed: the room went
    }
    EXPECT_TRUE(listenAgain);
    EXPECT_TRUE(writeAgain);
    ASSERT_TRUE(c.PollUntil([&] { return c.Last() == "null"; }));
}

TEST(DbProtocol, OwnWritesReachOwnListenersAtOnceAndARefusedOneIsTakenBack) {
    FakeDbServer server;
    Client c(server.Port());
    std::vector<std::string> refused;
    c.db->SetWriteRefusedHandler(
        [&](const std::string& path, const std::string& error) { refused.push_back(path + " " + error); });
    auto sub = c.db->Listen("RoomCode/1", c.Listener());
    ASSERT_TRUE(server.WaitForConnections(1));
    Handshake(server, "");
    Push(server, "d", "/RoomCode/1", json{{"n1", "M,1,Ann"}});
    Answer(server, RequestNumber(server.WaitFor(R"("a":"q")")));
    ASSERT_TRUE(c.PollUntil([&] { return c.Last() == R"({"n1":"M,1,Ann"})"; }));

    // The service says nothing back (a dead link): the phone still sees its own writes.
    c.db->SetRawJson("RoomCode/1/n2", R"("F,2,Bo")");
    ASSERT_TRUE(c.PollUntil([&] { return c.Last() == R"({"n1":"M,1,Ann","n2":"F,2,Bo"})"; }));
    const auto join = RequestNumber(server.WaitFor(R"("a":"p")"));
    c.db->SetRawJson("RoomCode/1", "null");
    ASSERT_TRUE(c.PollUntil([&] { return c.Last() == "null"; }));
    EXPECT_EQ(c.values.back().childrenCount, 0u);
    const auto remove = RequestNumber(server.WaitFor(R"("a":"p")"));

    // The service takes the first and refuses the delete: the room comes back,
    // and the refusal is reported.
    Push(server, "d", "/RoomCode/1/n2", "F,2,Bo");
    Answer(server, join);
    server.Send(json{{"t", "d"}, {"d", {{"r", remove}, {"b", {{"s", "permission_denied"}}}}}}.dump());
    ASSERT_TRUE(c.PollUntil([&] { return c.Last() == R"({"n1":"M,1,Ann","n2":"F,2,Bo"})"; }));
    ASSERT_TRUE(c.PollUntil([&] { return !refused.empty(); }));
    EXPECT_EQ(refused, std::vector<std::string>{"/RoomCode/1 permission_denied"});
}

TEST(DbProtocol, ASilentServerIsPingedAndThenGivenUpButAnAnsweringOneStays) {
    FakeDbServer server;
    Client c(server.Port(), 45s, 10000ms, [](net::RealtimeDatabaseOptions& o) {
        o.probeAfter = 200ms;
        o.silenceLimit = 1500ms;
    });
    auto sub = c.db->Listen("RoomCode/1", c.Listener());
    ASSERT_TRUE(server.WaitForConnections(1));
    Handshake(server, "");
    Answer(server, RequestNumber(server.WaitFor(R"("a":"q")")));
    ASSERT_TRUE(c.PollUntil([&] { return c.db->Connected(); }));
    // Answering every ping keeps the link, however long it stays idle otherwise.
    for (int i = 0; i < 6; ++i) {
        server.WaitFor(R"({"t":"c","d":{"t":"p")");
        server.Send(R"({"t":"c","d":{"t":"o","d":null}})");
    }
    EXPECT_EQ(server.Connections(), 1);
    EXPECT_TRUE(c.db->Connected());
    // Then silence: within a few silence limits (not the transport's 60 s) the
    // client gives the link up and connects again.
    ASSERT_TRUE(c.PollUntil([&] { return !c.db->Connected(); }, 5000ms));
    ASSERT_TRUE(server.WaitForConnections(2));
}

// The system saying it has no network (a browser gone offline) makes the
// client ask at once, long before its silence limit: a link that answers (a
// server on this machine) stays, one that is silent goes in a moment.
TEST(DbProtocol, WithoutANetworkTheLinkIsAskedAtOnceAndKeptOnlyIfItAnswers) {
    FakeDbServer server;
    std::atomic<bool> present{true};
    Client c(server.Port(), 45s, 10000ms, [&](net::RealtimeDatabaseOptions& o) {
        o.probeAfter = 20s;
        o.silenceLimit = 30s;
        o.offlineSilenceLimit = 400ms;
        o.networkPresent = [&] { return present.load(); };
    });
    auto sub = c.db->Listen("RoomCode/1", c.Listener());
    ASSERT_TRUE(server.WaitForConnections(1));
    Handshake(server, "");
    Answer(server, RequestNumber(server.WaitFor(R"("a":"q")")));
    ASSERT_TRUE(c.PollUntil([&] { return c.db->Connected(); }));
    present = false;
    // Pinged again and again (the 20 s wait before a ping does not apply),
    // answered each time: kept for longer than the offline limit.
    for (int i = 0; i < 4; ++i) {
        ASSERT_FALSE(server.WaitFor(R"({"t":"c","d":{"t":"p")").empty()) << "ping " << i;
        server.Send(R"({"t":"c","d":{"t":"o","d":null}})");
    }
    EXPECT_TRUE(c.db->Connected());
    EXPECT_EQ(server.Connections(), 1);
    // The next ping goes unanswered: the link is given up well within the
    // 30 s silence limit.
    server.WaitFor(R"({"t":"c","d":{"t":"p")");
    ASSERT_TRUE(c.PollUntil([&] { return !c.db->Connected(); }, 5000ms));
}

TEST(DbProtocol, MessagesOfAnUnexpectedShapeAreDroppedAndTheLinkGoesOn) {
    FakeDbServer server;
    Client c(server.Port());
    auto sub = c.db->Listen("RoomCode/1", c.Listener());
    ASSERT_TRUE(server.WaitForConnections(1));
    Handshake(server, "");
    const auto listen = RequestNumber(server.WaitFor(R"("a":"q")"));
    for (const char* odd : {
             R"({"t":"c","d":{"t":5}})",                                 // a control of no known kind
             R"({"t":"c","d":{"t":"h","d":{"s":7,"h":[]}}})",            // a second handshake, badly typed
             R"({"t":"d","d":{"r":99,"b":{"s":3}}})",                    // an answer to nothing
             R"({"t":"d","d":{"a":"d","b":{"p":7,"d":1}}})",             // a push with a number for its path
             R"({"t":"d","d":{"a":"m","b":{"p":"/RoomCode/1","d":5}}})", // a merge that is no object
             R"({"t":[],"d":{}})",
             "[]",
             "not json",
         })
        server.Send(odd);
    server.Send(json{{"t", "d"}, {"d", {{"r", 98}, {"b", {{"s", 1}}}}}}.dump()); // a status of the wrong type
    Push(server, "d", "/RoomCode/1", json{{"EncString", "x"}});
    Answer(server, listen);
    ASSERT_TRUE(c.PollUntil([&] { return c.Last() == R"({"EncString":"x"})" || !c.db->Connected(); }));
    EXPECT_TRUE(c.db->Connected());
}

TEST(DbProtocol, AShutdownEndsReconnectingAndAResetMovesToTheNamedHost) {
    FakeDbServer server, elsewhere;
    Client c(server.Port());
    auto sub = c.db->Listen("RoomCode/1", c.Listener());
    ASSERT_TRUE(server.WaitForConnections(1));
    server.Send(
        json{{"t", "c"}, {"d", {{"t", "r"}, {"d", "127.0.0.1:" + std::to_string(elsewhere.Port())}}}}.dump());
    ASSERT_TRUE(elsewhere.WaitForConnections(1));
    Handshake(elsewhere, "");
    ASSERT_TRUE(c.PollUntil([&] { return c.db->Connected(); }));
    elsewhere.Send(R"({"t":"c","d":{"t":"s","d":"going away"}})");
    ASSERT_TRUE(c.PollUntil([&] { return !c.db->Connected(); }));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(elsewhere.Connections(), 1);
    EXPECT_EQ(server.Connections(), 1);
}

TEST(DbProtocol, LongMessagesGoInSegmentsAndIdleLinksGetKeepalives) {
    FakeDbServer server;
    Client c(server.Port(), 1s);
    c.db->SetRawJson("RoomCode/1", json{{"EncString", std::string(40000, 'e')}}.dump());
    ASSERT_TRUE(server.WaitForConnections(1));
    Handshake(server, "");
    server.WaitFor(R"("a":"s")");
    const std::string count = server.NextFrame();
    ASSERT_EQ(count, "3");
    std::string joined;
    for (int i = 0; i < 3; ++i) {
        const std::string segment = server.NextFrame();
        EXPECT_LE(segment.size(), 16384u);
        joined += segment;
    }
    EXPECT_EQ(json::parse(joined)["d"]["a"], "p");
    EXPECT_EQ(server.NextFrame(2500ms), "0");
}

TEST(DbProtocol, AConnectionWaitsForAnAnnouncedTokenButNotForever) {
    FakeDbServer server;
    Client c(server.Port());
    c.db->ExpectToken(); // a sign-in is under way
    auto sub = c.db->Listen("RoomCode/1", c.Listener());
    EXPECT_FALSE(server.WaitForConnections(1, 300ms));
    c.db->SetAuthToken("h.p.s");
    ASSERT_TRUE(server.WaitForConnections(1));
    Handshake(server, "");
    server.WaitFor(R"("a":"s")");
    const auto auth = json::parse(server.NextFrame())["d"];
    EXPECT_EQ(auth["a"], "auth");
    EXPECT_EQ(auth["b"]["cred"], "h.p.s");
    EXPECT_EQ(json::parse(server.NextFrame())["d"]["a"], "q"); // the listen comes after the credential

    FakeDbServer silent;
    Client late(silent.Port(), 45s, 150ms);
    late.db->ExpectToken();
    late.db->SetRawJson("RoomCode/1", "1");
    EXPECT_TRUE(silent.WaitForConnections(1, 2000ms)); // the token never came: it goes without
}

TEST(DbProtocol, ARevokedCredentialDropsTheLinkAndAsksForANewToken) {
    FakeDbServer server;
    Client c(server.Port());
    int asked = 0;
    c.db->SetTokenRejectedHandler([&] { ++asked; });
    c.db->SetAuthToken("h.p.old");
    auto sub = c.db->Listen("RoomCode/1", c.Listener());
    ASSERT_TRUE(server.WaitForConnections(1));
    Handshake(server, "");
    ASSERT_FALSE(server.WaitFor(R"("cred":"h.p.old")").empty());
    server.Send(R"({"t":"d","d":{"a":"ac","b":{"s":"invalid_token","d":"expired"}}})");
    ASSERT_TRUE(c.PollUntil([&] { return asked == 1 && !c.db->Connected(); }));
    EXPECT_FALSE(server.WaitForConnections(2, 200ms)); // no going back without a credential
    c.db->SetAuthToken("h.p.new");
    ASSERT_TRUE(server.WaitForConnections(2));
    Handshake(server, "");
    EXPECT_FALSE(server.WaitFor(R"("cred":"h.p.new")").empty());
}

} // namespace
