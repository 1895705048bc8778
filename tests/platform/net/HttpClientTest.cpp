// The HTTP client and the game server client against real servers on loopback:
// the in-process velkoda server, a TLS server with a self-signed certificate,
// and sockets that refuse or never answer.
#include "TlsTestServer.h"

#include "online/GameServerClient.h"
#include "platform/net/HttpClient.h"
#include "platform/net/Url.h"
#include "protocol/Envelope.h"
#include "protocol/GameServerProtocol.h"
#include "server/Server.h"
#include "server/core/Log.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

using namespace velkoda;
using namespace std::chrono_literals;

namespace {

// The frame loop in small: Poll until the handle is done, bounded.
template <class Handle>
bool PollUntilDone(net::NetService& service, const Handle& handle, std::chrono::milliseconds limit = 5000ms) {
    // The deadline is fixed once, so the limit covers the whole wait however many polls it takes.
    const auto end = std::chrono::steady_clock::now() + limit;
    // The handle is asked before the clock and before any Poll, so one that is already done
    // returns at once.
    while (!handle->IsDone() && std::chrono::steady_clock::now() < end) {
        service.Poll();
        std::this_thread::sleep_for(1ms);
    }
    // Asked again after the loop, so a request that the last Poll finished still counts even if
    // the time ran out meanwhile.
    return handle->IsDone();
}

// GoogleTest builds a new fixture for each test, so every test gets its own server, port and
// service. Members go in reverse order: the service is destroyed before the server it talked to.
class LoopbackServer : public ::testing::Test {
  protected:
    void SetUp() override {
        server::SetLogLevel(server::LogLevel::Error);
        // The echo joins the content type and the raw body with "|", so one string comparison
        // checks both.
        server.Routes().AddRoute("POST", "/echo", [](const server::HttpRequest& r) {
            return server::HttpResponse::Text(200, std::string(r.Header("Content-Type")) + "|" + r.body);
        });
        server::ServerConfig config;
        // Port 0 lets the system pick a free port; Start returns the real one, so the base URL can
        // be built only afterwards.
        config.port = 0;
        // The version query test expects this text back as the number 2.5.
        config.game.latestVersion = "2.5";
        config.game.allowUnsigned = true; // the client's signed calls are tested with the whole online stack
        port = server.Start(config);
        base = "http://127.0.0.1:" + std::to_string(port);
    }
    server::Server server;
    std::uint16_t port = 0;
    std::string base;
    net::NetService service;
};

// A listening socket that accepts and never answers.
struct SilentPeer {
    int fd = -1;
    std::uint16_t port = 0;
    // Nothing here calls accept: the kernel completes connections from the listen backlog. A
    // client therefore connects and then waits for a reply, which exercises its read timeout
    // rather than its connect timeout.
    SilentPeer() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zeroed, so sin_port stays 0 and bind takes a free port; getsockname then reads back
        // which one.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd, 4);
        socklen_t len = sizeof addr;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        port = ntohs(addr.sin_port);
    }
    // Once the listener is closed, connecting to its port is refused; the failure test uses this
    // to get a dead port.
    ~SilentPeer() { ::close(fd); }
};

} // namespace

TEST_F(LoopbackServer, FormPostArrivesIntactAndCompletesOnlyInPoll) {
    net::HttpClient client(service);
    auto request = client.PostForm(base + "/echo", {{"gsko68gju", "ab+/cd=="}, {"x y", "&="}});
    // Long enough for a loopback reply to arrive, so a handle still not done shows that completion
    // waits for Poll.
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(request->IsDone()) << "results change only in Poll, on the caller's thread";
    ASSERT_TRUE(PollUntilDone(service, request));
    EXPECT_TRUE(request->Ok());
    EXPECT_EQ(request->Status(), 200);
    // Reserved characters are percent-encoded in names and values, and a space becomes %20 rather
    // than "+": "ab+/cd==" turns into ab%2B%2Fcd%3D%3D.
    EXPECT_EQ(request->Text(), "application/x-www-form-urlencoded|gsko68gju=ab%2B%2Fcd%3D%3D&x%20y=%26%3D");
    EXPECT_EQ(net::HttpClient::EncodeForm({{"gsko68gju", "ab+/cd=="}}),
              online::GameServerFormBody("ab+/cd=="));
}

TEST_F(LoopbackServer, GameServerClientReadsTheRealReplies) {
    net::HttpClient http(service);
    const online::Envelope envelope("Q7kLm2pX9vRt4wZb8nHc3dJ");
    // This base ends in a slash and the later client's does not; the endpoint check below expects
    // a single slash at the join.
    online::GameServerClient game(http, envelope, base + "/");
    EXPECT_EQ(game.Endpoint(), base + "/Velkoda/default.php");

    // Player 2 asks first and gets nothing that opens; player 1's throw in the same room then
    // succeeds, so the refused call has not used up the turn.
    auto refused = game.Throw("31415926", 2);
    ASSERT_TRUE(PollUntilDone(service, refused));
    EXPECT_FALSE(refused->Opened()) << refused->Body();

    auto thrown = game.Throw("31415926", 1);
    ASSERT_TRUE(PollUntilDone(service, thrown));
    ASSERT_TRUE(thrown->Opened()) << thrown->Body();
    const auto t = online::ParseThrowReply(*thrown->Opened());
    ASSERT_TRUE(t);
    EXPECT_EQ(t->thrower, 1);

    auto changed = game.TurnChange("31415926", 2);
    // Both requests are in flight together on one service, so polling for the first may also
    // finish the second.
    auto version = game.VersionQuery(100);
    ASSERT_TRUE(PollUntilDone(service, changed));
    ASSERT_TRUE(PollUntilDone(service, version));
    // value_or hands the parser an empty string when nothing opened, instead of dereferencing an
    // empty optional.
    const auto c = online::ParseTurnChangeReply(changed->Opened().value_or(""));
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->changed);
    EXPECT_EQ(c->newHolder, 2);
    EXPECT_EQ(online::ParseVersionReply(version->Opened().value_or("")), 2.5);

    // Another password: the server cannot open it, and the client gets no data.
    const online::Envelope foreign("not the password");
    online::GameServerClient stranger(http, foreign, base);
    auto lost = stranger.VersionQuery(100);
    ASSERT_TRUE(PollUntilDone(service, lost));
    EXPECT_EQ(lost->Request().Status(), 400);
    EXPECT_FALSE(lost->Opened());
}

TEST_F(LoopbackServer, FailuresEndTheRequestWithoutAnAnswer) {
    net::HttpClientOptions fast;
    // Far below the 5000 ms that PollUntilDone allows, so the client's own timeout ends the
    // request, not the test's limit.
    fast.readTimeout = 300ms;
    fast.connectTimeout = 300ms;
    net::HttpClient client(service, fast);

    SilentPeer silent;
    const auto timedOut = client.PostForm("http://127.0.0.1:" + std::to_string(silent.port) + "/x", {});
    int closedPort = 0;
    {
        // The inner scope closes the socket and keeps only its port number, so the next request
        // meets a port with no listener.
        SilentPeer gone;
        closedPort = gone.port;
    }
    const auto refused = client.PostForm("http://127.0.0.1:" + std::to_string(closedPort) + "/x", {});
    // An unsupported scheme still yields a handle that completes, so callers need no separate path
    // for a bad URL.
    const auto badUrl = client.PostForm("ftp://127.0.0.1/", {});
    const auto notFound = client.PostForm(base + "/nothing", {});

    for (const auto& r : {timedOut, refused, badUrl, notFound})
        ASSERT_TRUE(PollUntilDone(service, r));
    // Status 0 means no HTTP answer came at all; the 404 below is a real answer that still is not
    // Ok.
    EXPECT_EQ(timedOut->Status(), 0);
    EXPECT_NE(timedOut->Error().find("no answer in time"), std::string::npos) << timedOut->Error();
    EXPECT_EQ(refused->Status(), 0);
    EXPECT_FALSE(refused->Error().empty());
    EXPECT_FALSE(badUrl->Ok());
    EXPECT_EQ(notFound->Status(), 404);
    EXPECT_FALSE(notFound->Ok());
}

TEST(HttpsClient, VerifiesTheCertificateAndTheHostName) {
    velkoda::testing::TlsTestServer tls;
    ASSERT_TRUE(tls.Started()) << "the openssl tool could not make a test certificate";
    net::NetService service;
    const std::string url = "https://127.0.0.1:" + std::to_string(tls.Port()) + "/Velkoda/default.php";

    net::HttpClientOptions trusted;
    // The self-signed certificate is its own issuer, so naming it as the CA file lets verification
    // succeed.
    trusted.caFile = tls.CertFile();
    net::HttpClient good(service, trusted);
    auto ok = good.PostForm(url, {{"gsko68gju", "a+b"}});
    ASSERT_TRUE(PollUntilDone(service, ok));
    EXPECT_TRUE(ok->Ok()) << ok->Error();
    EXPECT_EQ(ok->Text(), "tls:gsko68gju=a%2Bb");

    // The system store does not know the self-signed certificate.
    net::HttpClient plain(service);
    auto untrusted = plain.PostForm(url, {});
    ASSERT_TRUE(PollUntilDone(service, untrusted));
    EXPECT_EQ(untrusted->Status(), 0);
    EXPECT_NE(untrusted->Error().find("TLS handshake"), std::string::npos) << untrusted->Error();

    // Trusted certificate, wrong name: it names 127.0.0.1 only.
    auto wrongName = good.PostForm("https://localhost:" + std::to_string(tls.Port()) + "/", {});
    ASSERT_TRUE(PollUntilDone(service, wrongName));
    EXPECT_EQ(wrongName->Status(), 0) << wrongName->Text();
}

TEST(Url, Parse) {
    const auto u = net::Url::Parse("https://example.org:8443/Velkoda/default.php?a=1#frag");
    ASSERT_TRUE(u);
    EXPECT_TRUE(u->tls);
    EXPECT_EQ(u->host, "example.org");
    EXPECT_EQ(u->port, 8443);
    // The target keeps the query but drops the fragment, which is not sent to a server.
    EXPECT_EQ(u->target, "/Velkoda/default.php?a=1");
    // The port appears because 8443 is not the https default; the IPv6 case below omits port 80
    // and puts the brackets back around the host.
    EXPECT_EQ(u->HostHeader(), "example.org:8443");
    const auto v6 = net::Url::Parse("http://[::1]");
    ASSERT_TRUE(v6);
    EXPECT_EQ(v6->host, "::1");
    EXPECT_EQ(v6->port, 80);
    EXPECT_EQ(v6->target, "/");
    EXPECT_EQ(v6->HostHeader(), "[::1]");
    // Among these, ports must lie in 1 to 65535, so 0 and 99999 fail; user info, a space in the
    // path and an unclosed bracket are refused too.
    for (const char* bad : {"", "example.org", "ftp://x/", "http://", "http://:80/", "http://h:0/",
                            "http://h:99999/", "http://user:pw@h/", "http://h/a b", "http://[::1/"})
        EXPECT_FALSE(net::Url::Parse(bad)) << bad;
}
