// wss:// and https://: the database client and the sign-in through TLS in
// front of the real server, with the test certificate trusted, and refusing
// the same server when its certificate is not trusted.
#include "OnlineServerFixture.h"
#include "TlsForwarder.h"

using namespace velkoda;
using namespace velkoda::testing;
using namespace std::chrono_literals;

namespace {

// Puts a TLS forwarder in front of the plain server that the base fixture starts, then runs the
// online client against the forwarder's port. SetUp needs the server first, because the forwarder
// is told which port to relay to, and TearDown goes the other way round. One test writes a record
// over TLS and waits for it on a secure and a plain client; the other leaves the certificate out
// of the settings and expects neither a connection nor data.
class SecureDatabaseTest : public OnlineServerTest {
  protected:
    void SetUp() override {
        OnlineServerTest::SetUp();
        front = std::make_unique<TlsForwarder>(port);
        // A skip here keeps the test body from running, but TearDown still runs, so it has to cope
        // with a forwarder that never listened.
        if (!front->Started()) GTEST_SKIP() << "the openssl tool could not make a certificate";
    }
    void TearDown() override {
        front.reset();
        OnlineServerTest::TearDown();
    }
    net::OnlineSettings SecureSettings(bool trusted) const {
        net::OnlineSettings s;
        s.databaseUrl = "wss://127.0.0.1:" + std::to_string(front->Port());
        s.signInUrl = "https://127.0.0.1:" + std::to_string(front->Port());
        s.signInKey = "velkoda-local";
        // The certificate is self-signed, so it has to be named as its own authority; without this
        // line nothing vouches for it.
        if (trusted) s.caFile = front->CertFile();
        return s;
    }
    std::unique_ptr<TlsForwarder> front;
};

TEST_F(SecureDatabaseTest, SignInAndRoomRecordsTravelOverTls) {
    net::OnlineStack phone(SecureSettings(true), (dataRoot).string());
    ASSERT_TRUE(SignIn(phone));
    auto plain = Phone("plain"); // the same server without TLS sees the same data
    ASSERT_TRUE(SignIn(*plain));
    Values secureSeen, plainSeen;
    auto s1 = phone.Db().Listen("RoomCode/55555555", secureSeen.Listener());
    auto s2 = plain->Db().Listen("RoomCode/55555555", plainSeen.Listener());
    phone.Db().SetRawJson("RoomCode/55555555", R"({"EncString":"over-tls"})");
    ASSERT_TRUE(PollUntil({&phone.Service(), &plain->Service()}, [&] {
        return secureSeen.Has(R"({"EncString":"over-tls"})") && plainSeen.Has(R"({"EncString":"over-tls"})");
    }));
    EXPECT_TRUE(phone.Db().Connected());
}

TEST_F(SecureDatabaseTest, AnUntrustedCertificateIsRefused) {
    net::RealtimeDatabaseOptions options;
    options.url = SecureSettings(false).databaseUrl;
    options.firstBackoff = 20ms;
    net::NetService service;
    net::RealtimeDatabase db(service, options);
    Values seen;
    auto sub = db.Listen("RoomCode/55555555", seen.Listener());
    // Reaching a count of 3 while db never becomes connected shows that a refusal leads to another
    // try; the 20 ms first backoff keeps the wait short.
    ASSERT_TRUE(PollUntil({&service}, [&] { return db.ConnectionCount() >= 3; }));
    EXPECT_FALSE(db.Connected());
    EXPECT_TRUE(seen.seen.empty());
}

} // namespace
