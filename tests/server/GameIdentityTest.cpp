// The game endpoint knows who asks: throws and turn changes carry an ID token
// of this server's sign-in, and the player is the user's seat in the room.
#include "GameAsk.h"

#include "auth/AuthService.h"
#include "protocol/Envelope.h"
#include "protocol/GameServerProtocol.h"
#include "rtdb/RtdbService.h"
#include "server/Server.h"
#include "server/core/Log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>

using namespace velkoda;
using namespace velkoda::online;
using velkoda::testing::RawReply;

namespace {

// SetUp sets no password, so this text has to equal the server's default one; with another value
// none of the requests here would open.
constexpr const char* kPassword = "Q7iVu4aO1sRq4wQp1aBo1oJ";
const std::string kRoom = "31415926";

// A seat list held in memory. A user's position in the room's vector is the seat: index 0 is
// player 1 and index 1 is player 2.
class FixedSeats : public server::game::SeatDirectory {
  public:
    std::optional<std::vector<std::string>> Seats(const std::string& room) override {
        const auto it = rooms.find(room);
        // A room that is not in the map answers with an empty list, not with nullopt. The room
        // list test depends on this: the empty answer makes the room count as over.
        return it == rooms.end() ? std::vector<std::string>{} : it->second;
    }
    std::map<std::string, std::vector<std::string>> rooms;
};

std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

class GameIdentityTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server::SetLogLevel(server::LogLevel::Error);
        seats->rooms[kRoom] = {"alice", "bob"};
        server::game::PlayerCheck check;
        check.uidOf = rtdb::RtdbService::TokenCheck(auth, false);
        check.seats = seats;
        // The check goes in before Start, so the server answers no request without it.
        // allowUnsigned keeps its default, under which a throw without a token is refused.
        srv.SetPlayerCheck(check);
        server::ServerConfig config;
        config.port = 0;
        port = srv.Start(config);
    }

    std::string Token(const std::string& uid) const { return auth.IssueIdToken(uid, Now(), Now()); }

    // Posts the sealed request text with this Authorization header ("" for none).
    RawReply Ask(const std::string& text, const std::string& authorization) {
        return velkoda::testing::AskGame(port, envelope, text, authorization);
    }
    std::optional<std::string> Opened(const RawReply& reply) const {
        return velkoda::testing::OpenedReply(envelope, reply);
    }
    // The uid goes into the token and the claimed player into the sealed text, so a test can make
    // the two disagree. Empty covers both a refusal and a reply that does not parse.
    std::optional<ThrowReply> Throw(const std::string& uid, int claimedPlayer) {
        const auto o = Opened(Ask(ThrowRequestText(kRoom, claimedPlayer), "Bearer " + Token(uid)));
        return o ? ParseThrowReply(*o) : std::nullopt;
    }
    std::optional<TurnChangeReply> Change(const std::string& uid, int claimedPlayer) {
        const auto o = Opened(Ask(TurnChangeRequestText(kRoom, claimedPlayer), "Bearer " + Token(uid)));
        return o ? ParseTurnChangeReply(*o) : std::nullopt;
    }

    // This key signs the tokens the server accepts. Members are destroyed in reverse order, so
    // auth and seats, declared before srv, are still there while the server shuts down.
    auth::AuthService auth{std::string(32, 'k'), "velkoda"};
    std::shared_ptr<FixedSeats> seats = std::make_shared<FixedSeats>();
    server::Server srv;
    std::uint16_t port = 0;
    Envelope envelope{kPassword};
};

} // namespace

TEST_F(GameIdentityTest, RefusesWhoCannotShowASeat) {
    const auth::AuthService otherServer{std::string(32, 'x'), "velkoda"};
    std::string tampered = Token("alice");
    // Swapping to B when the character is already A makes sure the token really changes. The last
    // character of unpadded Base64 can hold unused bits, so a change there might decode to the
    // same signature; the third from the end has none.
    tampered[tampered.size() - 3] = tampered[tampered.size() - 3] == 'A' ? 'B' : 'A';
    struct Case {
        const char* what;
        std::string authorization;
        int status;
    };
    const Case cases[] = {
        {"no token", "", 401},
        {"not a bearer token", "Basic YWxpY2U6cHc=", 401},
        {"bearer with nothing", "Bearer ", 401},
        {"garbage", "Bearer not.a.token", 401},
        {"signed by another server", "Bearer " + otherServer.IssueIdToken("alice", Now(), Now()), 401},
        {"signature changed", "Bearer " + tampered, 401},
        {"expired an hour ago", "Bearer " + auth.IssueIdToken("alice", Now() - 7200, Now() - 7200), 401},
        {"signed in, not seated here", "Bearer " + Token("mallory"), 403},
    };
    for (const auto& c : cases) {
        // Both kinds of request need a seat, so each case is sent twice. The text claims player 1,
        // which is alice's seat, and that claim alone must not help.
        for (const auto& text : {ThrowRequestText(kRoom, 1), ForcedTurnChangeRequestText(kRoom, 1)}) {
            const auto reply = Ask(text, c.authorization);
            EXPECT_EQ(reply.status, c.status) << c.what << ": " << text;
            EXPECT_EQ(reply.body.find('~'), std::string::npos) << c.what;
        }
    }
    // Each refusal is counted by its reason for the operator.
    const std::string metrics =
        velkoda::testing::SendRaw(port,
                                  "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")
            .body;
    // Seven of the eight cases fail at sign-in, with two texts each: 7 * 2 = 14. The unseated user
    // gives the other 1 * 2 = 2. A new case or text changes these numbers.
    EXPECT_NE(metrics.find("velkoda_game_refused_total{reason=\"sign_in\"} 14\n"), std::string::npos)
        << metrics;
    EXPECT_NE(metrics.find("velkoda_game_refused_total{reason=\"not_seated\"} 2\n"), std::string::npos)
        << metrics;
    // None of them touched the room: alice (player 1) still holds a fresh throw.
    const auto first = Throw("alice", 1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->thrower, 1);
    // The version check needs no sign-in, and a stale token does not spoil it.
    EXPECT_EQ(Ask(VersionQueryText(123), "").status, 200);
    EXPECT_EQ(Ask(VersionQueryText(123), "Bearer " + auth.IssueIdToken("alice", Now() - 7200, 0)).status,
              200);
}

TEST_F(GameIdentityTest, TheSeatIsThePlayerAndOneThrowPerTurn) {
    // bob claims to be player 1: his seat says 2, and player 1 holds the throw.
    EXPECT_FALSE(Throw("bob", 1));
    const auto first = Throw("alice", 2);
    ASSERT_TRUE(first) << "alice sits in seat 1, whatever her request says";
    EXPECT_EQ(first->thrower, 1);
    // Throw numbers run from 0 to 99, so one fresh draw would match by chance once in a hundred
    // times; five matches in a row all but rule out a redraw.
    for (int again = 0; again < 5; ++again) {
        const auto repeat = Throw("alice", 1);
        ASSERT_TRUE(repeat);
        EXPECT_EQ(repeat->throwNumber, first->throwNumber)
            << "a throw asked again within the turn is the same throw";
    }
    const auto changed = Change("bob", 2);
    ASSERT_TRUE(changed && changed->changed);
    EXPECT_EQ(changed->newHolder, 2);
    EXPECT_FALSE(Throw("alice", 1)) << "out of turn";
    const auto second = Throw("bob", 2);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->thrower, 2);
}

TEST_F(GameIdentityTest, TheRoomListForgetsOnlyRoomsThatAreOver) {
    const auto drawn = Throw("alice", 1);
    ASSERT_TRUE(drawn);
    const auto list = RoomListText(RoomListSubject(kRoom));
    for (const std::string& authorization :
         std::vector<std::string>{"", "Bearer " + Token("mallory"), "Bearer " + Token("alice")})
        EXPECT_EQ(Ask(list, authorization).status, 200);
    const auto again = Throw("alice", 1);
    ASSERT_TRUE(again) << "unsigned, strangers' and her own room lists left the live room alone";
    EXPECT_EQ(again->throwNumber, drawn->throwNumber) << "the turn keeps the number it drew";
    // With the turn at bob, alice's throw at the end can succeed only if the room was forgotten.
    // Without this step it would succeed either way and prove nothing.
    ASSERT_TRUE(Change("bob", 2)->changed); // bob holds the throw now
    seats->rooms.erase(kRoom);              // the room record is gone: the room is over
    EXPECT_EQ(Ask(list, "").status, 200);
    // The seats have to be back before the last throw, or alice would be refused as not seated
    // whatever became of the turn.
    seats->rooms[kRoom] = {"alice", "bob"}; // and a new pair sits down under the code
    EXPECT_TRUE(Throw("alice", 1)) << "forgotten: the room starts afresh with player 1";
}
