// The version check against the real game endpoint on loopback.
#include "menu/VersionCheck.h"
#include "../support/MemoryDatabase.h"
#include "../support/SceneHarness.h"
#include "common/RoomCode.h"
#include "platform/net/HttpClient.h"
#include "platform/net/NetService.h"
#include "server/Server.h"

#include <chrono>
#include <thread>

namespace velkoda::testing {
namespace {

// Runs the version check inside a scene against a game server on a loopback port and compares the
// requests it sent and the outcome it settled on. SetUp starts the server with `latest` as its
// newest version, so a test body is too late to change it. Run then builds a scene, wires the
// checker before the first frame and pumps frames until the last call is done.
class Checker : public ::testing::Test {
  protected:
    void SetUp() override {
        server::ServerConfig cfg;
        cfg.port = 0;
        cfg.game.latestVersion = latest;
        port = srv.Start(cfg);
    }
    void TearDown() override { srv.Stop(); }

    // A splash-like scene with the checker; returns it once it has run.
    VersionCheck& Run(const std::string& list, bool haveList, const std::string& appVersion = "1.0.0") {
        // Replaces the previous scene, so a reference returned by an earlier Run would dangle.
        h = std::make_unique<SceneHarness>();
        if (haveList) WriteTextFile(h->Path(kRoomCodeListFile), list);
        h->world->AddFrameStartHook([this] { net.Poll(); });
        auto& c = h->world->CreateObject("Services").AddComponent<VersionCheck>();
        c.http = &http;
        c.reachability = &reach;
        c.envelopePassword = GameSettings{}.envelopePassword;
        c.gameServerUrl = "http://127.0.0.1:" + std::to_string(port);
        c.appVersion = appVersion;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        h->world->Frame();
        // The frame hook polls the network, so frames have to keep running for a reply to arrive;
        // the 10 s limit keeps a lost reply from hanging the test.
        while (c.lastCall && !c.lastCall->IsDone() && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            h->world->Frame();
        }
        h->world->Frame();
        return c;
    }

    std::string latest = "1.0";
    server::Server srv;
    std::uint16_t port = 0;
    net::NetService net;
    net::HttpClient http{net};
    FixedReachability reach;
    // Declared last and so destroyed first: the scene's hook and checker point at the network
    // objects above.
    std::unique_ptr<SceneHarness> h;
};

TEST_F(Checker, TwoLeftRoomsGoOutAsOneRoomListWhoseReplyDecides) {
    VersionCheck& c = Run("11111111,22222222", true);
    EXPECT_EQ(c.SentRequests(), std::vector<std::string>{"1:r11111111,r22222222,2:0"});
    EXPECT_EQ(c.outcome, 1);
}

TEST_F(Checker, OneLeftRoomThenAVersionQuery) {
    VersionCheck& c = Run("33333333", true);
    ASSERT_EQ(c.SentRequests().size(), 2u);
    EXPECT_EQ(c.SentRequests()[0], "1:r33333333,2:0");
    EXPECT_TRUE(c.SentRequests()[1].starts_with("1:v"));
    EXPECT_EQ(c.outcome, 1);
}

TEST_F(Checker, NoListIsCreatedEmptyAndAnOlderAppGetsTwo) {
    VersionCheck& c = Run("", false, "0.9.3");
    // The fallback "missing" tells a file that was never made from one made empty.
    EXPECT_EQ(ReadTextFile(h->Path(kRoomCodeListFile)).value_or("missing"), "");
    ASSERT_EQ(c.SentRequests().size(), 1u);
    EXPECT_EQ(c.outcome, 2);
}

TEST_F(Checker, NothingIsSentWithoutANetwork) {
    // Set before Run, which does the whole check.
    reach.reachable = false;
    VersionCheck& c = Run("11111111", true);
    EXPECT_TRUE(c.SentRequests().empty());
    EXPECT_EQ(c.outcome, 0);
}

TEST(VersionCheckResult, AppVersionComparesByMajorAndMinor) {
    EXPECT_EQ(VersionCheck::VersionNumber("1.0.0"), 1.0);
    EXPECT_EQ(VersionCheck::VersionNumber("1.9"), 1.9);
    EXPECT_EQ(VersionCheck::VersionNumber("x"), std::nullopt);
}

} // namespace
} // namespace velkoda::testing
