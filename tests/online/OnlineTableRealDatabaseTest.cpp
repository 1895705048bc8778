// The online table with the game's real database client and sign-in, on the
// real server (database, sign-in, game endpoint) in-process on loopback.
#include "OnlineTableFixture.h"

#include "../platform/net/OnlineServerFixture.h"
#include "protocol/RecordJson.h"
#include "protocol/RecordReaders.h"

namespace velkoda::testing {
namespace {

const online::Envelope kEnvelope{GameSettings{}.envelopePassword};
constexpr const char* kRoom = "23456789";

class RealOnlineTable : public OnlineServerTest {
  protected:
    void SetUp() override {
        OnlineServerTest::SetUp();
        s1 = Phone("one");
        s2 = Phone("two");
        ASSERT_TRUE(SignIn(*s1));
        ASSERT_TRUE(SignIn(*s2));
        // The room as the menus leave it: the joining record.
        s1->Db().SetRawJson(std::string("RoomCode/") + kRoom,
                            online::WrapRecord(kEnvelope, "{\"n2\":\"F,3,Rure\"}"));
        // The second phone's listen must find the room, as it does after the
        // menus: wait until the server holds the record.
        ASSERT_TRUE(ServerHolds(*s2, std::string("RoomCode/") + kRoom));
        p1 = std::make_unique<TablePhone>(s1->Db(), &s1->SignIn(), s1->Http(), port, 1, kRoom, "M,2,Zovu",
                                          "F,3,Rure", 31);
        p2 = std::make_unique<TablePhone>(s2->Db(), &s2->SignIn(), s2->Http(), port, 2, kRoom, "F,3,Rure",
                                          "M,2,Zovu", 32);
        p1->Start();
        p2->Start();
    }
    void TearDown() override {
        p1.reset();
        p2.reset();
        s1.reset();
        s2.reset();
        OnlineServerTest::TearDown();
    }
    // Reads through `phone` until the server has a value at `path`; bounded.
    bool ServerHolds(net::OnlineStack& phone, const std::string& path) {
        for (int attempt = 0; attempt < 50; ++attempt) {
            auto read = phone.Db().Read(path);
            if (!PollUntil({&phone.Service()}, [&] { return read->IsDone(); })) return false;
            if (read->Result().Exists()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // Frames on the phones still there, a little real time each; bounded.
    template <class F> bool Run(F done, double seconds = 8) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            for (auto* s : {s1.get(), s2.get()})
                if (s) s->Service().Poll();
            for (auto* p : {p1.get(), p2.get()})
                if (p) p->Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    std::unique_ptr<net::OnlineStack> s1, s2;
    std::unique_ptr<TablePhone> p1, p2;
};

TEST_F(RealOnlineTable, ATurnThroughTheRealDatabaseThenLeaving) {
    ASSERT_TRUE(Run([&] { return p2->Shown("ClientQuiltoButtonOption"); }));
    p2->h.Click("Symbol 4");
    p2->h.Click("Ready");
    ASSERT_TRUE(Run([&] { return p1->Table().tableTapControl->interactable; }));
    EXPECT_TRUE(p1->Shown("ChosenSymbol 4"));
    p1->h.Click("ThrowControl");
    ASSERT_TRUE(Run([&] { return p1->Table().ControlsReady() == 0 && p2->Table().ControlsReady() == 0; }));
    EXPECT_EQ(p1->Manager().throwNumber, p2->Manager().throwNumber);
    ASSERT_TRUE(Run([&] { return p2->Table().HoldsThrow(); }, 15)) << "player 2 throws next";
    EXPECT_TRUE(p1->Shown("ClientQuiltoButtonOption"));

    p1->h.Click("BackButton");
    p1->h.Click("LeaveRoom");
    ASSERT_TRUE(Run([&] {
        return p1->h.world->ActiveSceneName() == "MainScene" && p2->h.world->ActiveSceneName() == "MainScene";
    }));
}

TEST_F(RealOnlineTable, WhenAPhoneVanishesTheServerEndsTheRoom) {
    ASSERT_TRUE(Run([&] { return p2->Shown("ClientQuiltoButtonOption"); }));
    Run([] { return false; }, 0.5); // both listens and on-disconnect registrations are in
    p2.reset();
    s2.reset(); // the connection ends without a goodbye
    ASSERT_TRUE(Run([&] { return p1->h.world->ActiveSceneName() == "MainScene"; }, 15));
}

} // namespace
} // namespace velkoda::testing
