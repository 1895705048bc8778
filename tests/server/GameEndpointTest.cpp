// The game endpoint through real HTTP on loopback, read back with the game's
// own reply parsing. These requests come unsigned, as an old game's do (the
// server lets them in here); GameIdentityTest has the signed ones.
#include "LoopbackHttp.h"

#include "protocol/Envelope.h"
#include "protocol/GameServerProtocol.h"
#include "server/Server.h"
#include "server/core/Log.h"

#include <gtest/gtest.h>

using namespace velkoda;
using namespace velkoda::online;
using velkoda::testing::Get;
using velkoda::testing::Post;

namespace {

class GameEndpointTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server::SetLogLevel(server::LogLevel::Error);
        server::ServerConfig config;
        config.port = 0;
        config.game.latestVersion = "1.25";
        config.http.maxBodyBytes = 4096;
        config.game.allowUnsigned = true;
        port = srv.Start(config);
    }

    // The body of the reply to this request text, sealed with the given password.
    std::string Ask(const std::string& text, const std::string& password = "Q7kLm2pX9vRt4wZb8nHc3dJ") {
        const auto reply =
            Post(port, std::string(kGameServerPath), GameServerFormBody(Envelope(password).Seal(text)));
        lastStatus = reply.status;
        return reply.body;
    }
    // The opened reply, or empty when the server sent no data.
    std::optional<std::string> Opened(const std::string& text) {
        const auto cut = CutReply(Ask(text));
        if (!cut) return std::nullopt;
        const auto opened = envelope.Open(*cut);
        if (opened == "100") return std::nullopt;
        return opened;
    }
    std::optional<ThrowReply> Throw(const std::string& room, int player) {
        const auto o = Opened(ThrowRequestText(room, player));
        return o ? ParseThrowReply(*o) : std::nullopt;
    }
    std::optional<TurnChangeReply> Change(const std::string& room, int player, bool forced = false) {
        const auto o =
            Opened(forced ? ForcedTurnChangeRequestText(room, player) : TurnChangeRequestText(room, player));
        return o ? ParseTurnChangeReply(*o) : std::nullopt;
    }

    server::Server srv;
    std::uint16_t port = 0;
    int lastStatus = 0;
    Envelope envelope{"Q7kLm2pX9vRt4wZb8nHc3dJ"};
};

} // namespace

TEST_F(GameEndpointTest, HealthAndUnknownRoutes) {
    const auto health = Get(port, "/healthz");
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(health.body, "ok\n");
    EXPECT_EQ(Get(port, "/nothing").status, 404);
    EXPECT_EQ(Get(port, std::string(kGameServerPath)).status, 405);
}

TEST_F(GameEndpointTest, WholeTurnSequence) {
    const std::string room = "12345678";
    // Player 1 holds the throw first; player 2 may not throw.
    EXPECT_FALSE(Throw(room, 2));
    EXPECT_EQ(lastStatus, 409);

    const auto first = Throw(room, 1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->thrower, 1);
    EXPECT_GE(first->throwNumber, 0);
    EXPECT_LE(first->throwNumber, 99);
    EXPECT_EQ(first->stamp.size(), 8u); // HH:mm-dd

    // The phone that did not throw asks for the change: the turn passes.
    const auto changed = Change(room, 2);
    ASSERT_TRUE(changed);
    EXPECT_TRUE(changed->changed);
    EXPECT_EQ(changed->newHolder, 2);

    // No throw since: the holder stays and the last number is named.
    const auto unchanged = Change(room, 1);
    ASSERT_TRUE(unchanged);
    EXPECT_FALSE(unchanged->changed);
    EXPECT_EQ(unchanged->holder, 2);
    EXPECT_EQ(unchanged->lastNumber, first->throwNumber);

    EXPECT_FALSE(Throw(room, 1)) << "out of turn";
    const auto second = Throw(room, 2);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->thrower, 2);

    // The other seat cannot take a turn that just moved; it gets the
    // unchanged answer, and the number stays.
    const auto taken = Change(room, 1, true);
    ASSERT_TRUE(taken);
    EXPECT_FALSE(taken->changed);
    EXPECT_EQ(taken->holder, 2);
    EXPECT_EQ(taken->lastNumber, second->throwNumber);
    // The holder's forced change passes the turn, thrown or not.
    const auto forced = Change(room, 2, true);
    ASSERT_TRUE(forced && forced->changed);
    EXPECT_EQ(forced->newHolder, 1);
    const auto forcedAgain = Change(room, 1, true);
    ASSERT_TRUE(forcedAgain && forcedAgain->changed);
    EXPECT_EQ(forcedAgain->newHolder, 2);
    EXPECT_FALSE(Change(room, 1)->changed) << "a forced change clears the throw";
}

TEST_F(GameEndpointTest, RoomsAreIndependentAndTheRoomListForgetsNoLiveRoom) {
    ASSERT_TRUE(Throw("11111111", 1));
    ASSERT_TRUE(Change("11111111", 2)->changed);
    const auto first22 = Throw("22222222", 1);
    ASSERT_TRUE(first22) << "another room still starts with player 1";
    EXPECT_FALSE(Throw("11111111", 1));

    // Nothing here tells which rooms are over (no database, no seats): a room
    // list forgets none of them, so naming a room never draws it afresh.
    const auto list = Opened(RoomListText(RoomListSubject("11111111,22222222")));
    ASSERT_TRUE(list);
    EXPECT_EQ(ParseVersionReply(*list), 1.25);
    EXPECT_FALSE(Throw("11111111", 1)) << "player 2 still holds the throw";
    const auto again = Throw("22222222", 1);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->throwNumber, first22->throwNumber) << "the same number: the turn was not forgotten";
}

TEST_F(GameEndpointTest, VersionQueryReportsTheConfiguredVersion) {
    const auto reply = Opened(VersionQueryText(4711));
    ASSERT_TRUE(reply);
    EXPECT_EQ(ParseVersionReply(*reply), 1.25);
    EXPECT_EQ(VersionOutcome(*ParseVersionReply(*reply), 1.2), 2);
    EXPECT_TRUE(Opened(RoomListText("")));
}

TEST_F(GameEndpointTest, MalformedRequestsGetNoDataAndTouchNoRoom) {
    const std::string path(kGameServerPath);
    const std::string sealed = envelope.Seal(ThrowRequestText("55555555", 2));
    // An envelope with a "+" in it, to show what an unencoded form value does.
    std::string withPlus;
    for (int i = 0; withPlus.find('+') == std::string::npos; ++i)
        withPlus = envelope.Seal(ThrowRequestText("7777" + std::to_string(i), 1));
    struct Case {
        const char* what;
        std::string body;
        int status;
    };
    const Case cases[] = {
        {"empty body", "", 400},
        {"other field", "x=" + FormUrlEncode(sealed), 400},
        {"not Base64", "gsko68gju=%%%zz", 400},
        {"Base64 not sent percent-encoded ('+' turns into a blank)", "gsko68gju=" + withPlus, 400},
        {"cut envelope", "gsko68gju=" + FormUrlEncode(sealed.substr(0, 20)), 400},
        {"another password", GameServerFormBody(Envelope("wrong").Seal(ThrowRequestText("55555555", 1))),
         400},
        {"unknown request", GameServerFormBody(envelope.Seal("hello")), 400},
        {"missing room code", GameServerFormBody(envelope.Seal("1:,2:1")), 400},
        {"player 3", GameServerFormBody(envelope.Seal("1:55555555,2:3")), 400},
        {"unknown flag", GameServerFormBody(envelope.Seal("1:55555555,2:1,5:1")), 400},
        {"room code not digits", GameServerFormBody(envelope.Seal("1:5555'5555,2:1")), 400},
        {"oversized body", "gsko68gju=" + std::string(8192, 'A'), 413},
    };
    for (const auto& c : cases) {
        const auto reply = Post(port, path, c.body);
        EXPECT_EQ(reply.status, c.status) << c.what;
        // One answer for every bad request: nothing tells a bad envelope from a bad text.
        if (c.status == 400) {
            EXPECT_EQ(reply.body, "refused\n") << c.what;
        }
        EXPECT_EQ(reply.body.find('~'), std::string::npos) << c.what;
        EXPECT_FALSE(CutReply(reply.body)) << c.what;
    }
    // Room 55555555 was never touched: player 1 still holds its throw; the server still answers.
    EXPECT_TRUE(Throw("55555555", 1));
    EXPECT_EQ(Get(port, "/healthz").status, 200);
}

TEST_F(GameEndpointTest, HeadsAndFramingTheServerCannotReadAreAnsweredAndClosed) {
    const std::string body = GameServerFormBody(envelope.Seal(ThrowRequestText("66666666", 1)));
    const std::string pipelined = "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n";
    const struct {
        const char* what;
        std::string raw;
        int status;
    } cases[] = {
        {"a coding other than chunked, with a length",
         "POST /Velkoda/default.php HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip\r\nContent-Length: " +
             std::to_string(body.size()) + "\r\n\r\n" + body + pipelined,
         400},
        {"chunked and a length at once",
         "POST /Velkoda/default.php HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\nContent-Length: "
         "5\r\n\r\n"
         "0\r\n\r\n" +
             pipelined,
         400},
        {"gzip then chunked",
         "POST /Velkoda/default.php HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip, "
         "chunked\r\n\r\n0\r\n\r\n" +
             pipelined,
         400},
        {"a head over 16 KB",
         "GET /healthz HTTP/1.1\r\nHost: x\r\nX-Filler: " + std::string(20000, 'a') + "\r\n\r\n", 431},
        {"a target over 16 KB", "GET /" + std::string(20000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n", 414},
    };
    for (const auto& c : cases) {
        const auto reply = velkoda::testing::SendRaw(port, c.raw);
        EXPECT_EQ(reply.status, c.status) << c.what;
        std::size_t answers = 0;
        for (std::size_t at = 0; (at = reply.raw.find("HTTP/1.1 ", at)) != std::string::npos; ++at)
            ++answers;
        EXPECT_EQ(answers, 1u) << c.what << ": the connection ends after the refusal";
    }
    EXPECT_TRUE(Throw("66666666", 1)) << "no room was touched";
}

TEST_F(GameEndpointTest, GarbageOnTheWireDoesNotStopTheServer) {
    for (const char* raw : {"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", "GET / HTTP/9.9\r\n\r\n",
                            "POST /Velkoda/default.php HTTP/1.1\r\nContent-Length: -5\r\n\r\n",
                            "POST /Velkoda/default.php HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"})
        velkoda::testing::SendRaw(port, raw);
    EXPECT_EQ(Get(port, "/healthz").status, 200);
}
