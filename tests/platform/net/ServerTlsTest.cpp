// The server speaking TLS itself (--tls-cert/--tls-key): the game's client
// signs in over https:// and meets another phone over wss:// on the same port.
#include "OnlineServerFixture.h"

#include <cstdlib>

using namespace velkoda;
using namespace velkoda::testing;

namespace {

// Starts the real server with its own certificate and the in-memory store, then connects clients
// that trust this certificate. SetUp makes the key pair, registers the database routes and only
// then opens the port, which Phone puts into both URLs. Every client goes through SignIn before it
// touches the database. TearDown shuts the database service down before the server and removes the
// temporary directory last.
class ServerTlsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server::SetLogLevel(server::LogLevel::Error);
        char pattern[] = "/tmp/velkoda-srvtls-XXXXXX";
        // mkdtemp writes the final name over the X characters, so pattern must be a writable array
        // and not a string literal.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        const auto key = (dir / "key.pem").string();
        cert = (dir / "cert.pem").string();
        const std::string command =
            "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=velkoda-test "
            "-addext subjectAltName=IP:127.0.0.1 -keyout " +
            key + " -out " + cert + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            GTEST_SKIP() << "the openssl tool could not make a certificate";
        rtdb::RtdbOptions options;
        options.store = "memory";
        rtdbService = std::make_unique<rtdb::RtdbService>(options, "");
        // Routes go in before Start opens the port, so no request can arrive while they are
        // absent.
        rtdbService->Register(server.Routes());
        server::ServerConfig config;
        // Port 0 lets the system pick a free one, which keeps parallel runs apart; Start returns
        // the real number.
        config.port = 0;
        config.tls = {cert, key};
        port = server.Start(config);
    }
    void TearDown() override {
        // Null when SetUp skipped or failed before creating the service, since TearDown runs in
        // those cases too.
        if (rtdbService) rtdbService->Shutdown();
        server.Stop();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::unique_ptr<net::OnlineStack> Phone(const std::string& name) const {
        net::OnlineSettings s;
        s.databaseUrl = "wss://127.0.0.1:" + std::to_string(port);
        s.signInUrl = "https://127.0.0.1:" + std::to_string(port);
        s.signInKey = "velkoda-local";
        s.caFile = cert;
        // A directory for each name keeps the files of two clients in one test apart.
        std::filesystem::create_directories(dir / name);
        return std::make_unique<net::OnlineStack>(s, (dir / name).string());
    }
    static bool SignIn(net::OnlineStack& phone) {
        auto task = phone.SignIn().SignInAnonymously();
        // The && matters: Result is read only once polling has seen the task done, and a timeout
        // gives false without asking for it.
        return PollUntil({&phone.Service()}, [&] { return task->IsDone(); }) &&
               task->Result() == net::SignInTask::Outcome::Succeeded;
    }

    std::filesystem::path dir;
    std::string cert;
    std::unique_ptr<rtdb::RtdbService> rtdbService;
    // Declared after rtdbService and so destroyed before it: the server that holds the routes goes
    // before the service that supplied them.
    server::Server server;
    std::uint16_t port = 0;
};

TEST_F(ServerTlsTest, TwoPhonesMeetOverWss) {
    auto a = Phone("a"), b = Phone("b");
    ASSERT_TRUE(SignIn(*a));
    ASSERT_TRUE(SignIn(*b));
    Values seenByB;
    auto sub = b->Db().Listen("RoomCode/77777777", seenByB.Listener());
    a->Db().SetRawJson("RoomCode/77777777", R"({"EncString":"over-tls"})");
    ASSERT_TRUE(PollUntil({&a->Service(), &b->Service()},
                          [&] { return seenByB.Has(R"({"EncString":"over-tls"})"); }));
    EXPECT_TRUE(a->Db().Connected());
    EXPECT_TRUE(b->Db().Connected());
}

} // namespace
