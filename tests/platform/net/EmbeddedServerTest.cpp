// The embedded default: the game runs the server itself only when the
// database URL is on loopback and nothing answers there, and the game's
// clients then sign in and exchange records with it.
#include "app/EmbeddedServer.h"
#include "OnlineServerFixture.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace velkoda;
using namespace velkoda::testing;

namespace {

// Gets a free loopback port from the system and uses it to test when EmbeddedServer starts and
// whether clients can work with it. FreePort binds a socket to port 0, reads back the number the
// kernel chose, and closes the socket so that a server can bind the port. The first test covers
// addresses that must be turned down; the second starts a real server and runs a client against
// it.
std::uint16_t FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

TEST(EmbeddedServer, OnlyLoopbackAddressesCount) {
    for (const char* host : {"127.0.0.1", "127.1.2.3", "localhost", "::1"})
        EXPECT_TRUE(EmbeddedServer::IsLoopbackHost(host)) << host;
    for (const char* host : {"10.0.0.1", "128.0.0.1", "example.com", ""})
        EXPECT_FALSE(EmbeddedServer::IsLoopbackHost(host)) << host;
    EmbeddedServer server;
    std::string note;
    // A loopback host alone is not enough: the wss scheme is turned down too.
    EXPECT_FALSE(server.StartIfNeeded("wss://127.0.0.1:1", "", "pw", note));
    EXPECT_FALSE(server.StartIfNeeded("ws://10.255.255.1:8765", "", "pw", note));
    EXPECT_FALSE(server.Running());
}

TEST_F(OnlineServerTest, TheEmbeddedServerStartsWhereNothingAnswersAndServesThePhones) {
    server::SetLogLevel(server::LogLevel::Error);
    // Something answers on the fixture's port: nothing is started there.
    EmbeddedServer notNeeded;
    std::string note;
    EXPECT_FALSE(notNeeded.StartIfNeeded(Settings().databaseUrl, dataRoot.string(), "pw", note));

    const auto freePort = FreePort();
    // Declared before the phone, so the server outlives its client when the test ends.
    EmbeddedServer embedded;
    ASSERT_TRUE(embedded.StartIfNeeded("ws://127.0.0.1:" + std::to_string(freePort),
                                       (dataRoot / "game").string(), "pw", note))
        << note;
    EXPECT_EQ(embedded.Port(), freePort);
    // The server keeps its files in a subdirectory of the game's data directory, which the phone
    // below uses as well.
    EXPECT_TRUE(std::filesystem::exists(dataRoot / "game" / "server"));

    net::OnlineSettings settings;
    settings.databaseUrl = "ws://127.0.0.1:" + std::to_string(freePort);
    // One port serves both the sign-in over http and the database over ws.
    settings.signInUrl = "http://127.0.0.1:" + std::to_string(freePort);
    net::OnlineStack phone(settings, (dataRoot / "game").string());
    ASSERT_TRUE(SignIn(phone));
    Values seen;
    auto sub = phone.Db().Listen("RoomCode/42424242", seen.Listener());
    phone.Db().SetRawJson("RoomCode/42424242", R"({"EncString":"local"})");
    ASSERT_TRUE(PollUntil({&phone.Service()}, [&] { return seen.Has(R"({"EncString":"local"})"); }));
}

} // namespace
