// Rooms through the game's real database client on the in-process server.
#include "../platform/net/OnlineServerFixture.h"
#include "../support/SceneHarness.h"
#include "common/CrossSceneRecord.h"
#include "common/RoomCode.h"
#include "menu/MainMenu.h"
#include "platform/engine/Files.h"

namespace velkoda::testing {
namespace {

// The network is up whenever it is asked about, so nothing in this test can hide the menu's online
// controls.
struct Online : net::Reachability {
    bool IsInternetAvailable() const override { return true; }
};

class RealRooms : public OnlineServerTest {
  protected:
    // One player's phone: a database client and a headless world wired to it. The world's context
    // keeps raw pointers to stack and reach, so both are declared before h: members go in reverse
    // order, and the world is gone before what it points to.
    struct MenuPhone {
        std::unique_ptr<net::OnlineStack> stack;
        Online reach;
        SceneHarness h;
        MenuPhone(std::unique_ptr<net::OnlineStack> s, const std::string& profile, std::uint32_t seed)
            : stack(std::move(s)), h(seed) {
            h.context.online.database = &stack->Db();
            h.context.online.reachability = &reach;
            h.context.online.auth = &stack->SignIn();
            h.context.online.http = &stack->Http();
            RegisterScenes(*h.world, h.context);
            h.world->Prefs().SetString("ACInfo", profile);
        }
        MainMenu& Menu() { return *h.world->FindObjectOfType<MainMenu>(); }
    };
    // Polls and advances each phone in turn until done() holds, or returns false once the
    // real-time limit has passed. A round is 1/60 s of game time but may last little over 2 ms, so
    // game time can run far ahead: 0.3 s allows up to about 150 rounds, or 2.5 s in the game. With
    // a done that stays false it is a plain wait.
    template <class F> bool Run(F done, double seconds = 8) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            for (auto* p : phones) {
                p->stack->Service().Poll();
                p->h.world->Advance(1.0 / 60.0);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // Points at the test's own locals, which have to outlive each Run. A phone left out of the
    // list is neither polled nor advanced.
    std::vector<MenuPhone*> phones;
};

TEST_F(RealRooms, CreateJoinAndMeetThenTheLeftRoomGoesAtTheNextMenuStart) {
    MenuPhone creator(Phone("creator"), "M,3,Zovu", 41);
    MenuPhone joiner(Phone("joiner"), "F,2,Rure", 42);
    phones = {&creator, &joiner};
    ASSERT_TRUE(SignIn(*creator.stack)); // the splash does this in the game
    ASSERT_TRUE(SignIn(*joiner.stack));
    creator.h.Load("MainScene");
    joiner.h.Load("MainScene");
    CrossSceneRecord* c1 = creator.Menu().record;
    CrossSceneRecord* c2 = joiner.Menu().record;

    creator.h.Click("Online");
    creator.h.Click("CreateRoom");
    ASSERT_TRUE(Run([&] { return !creator.Menu().roomCodeText->text.empty(); }));
    std::string code = creator.Menu().roomCodeText->text;
    std::erase(code, ' '); // the panel groups it for reading out

    joiner.h.Click("Online");
    joiner.h.Click("JoinRoom");
    joiner.h.Type("RoomCodeInput", code);
    joiner.h.Click("Join");
    // Both requests must hold in the same round, so one phone going to the table alone ends in a
    // timeout.
    ASSERT_TRUE(
        Run([&] { return creator.h.LastRequest() == "Anline" && joiner.h.LastRequest() == "Anline"; }));
    EXPECT_EQ(c1->opponentProfile, "F,2,Rure");
    EXPECT_EQ(c2->opponentProfile, "M,3,Zovu");
    EXPECT_EQ(c1->playerNumber, 1);
    EXPECT_EQ(c2->playerNumber, 2);

    // The creator's list names the room; its next menu start deletes it, and
    // a phone that tries the code then is told no room has it.
    ASSERT_TRUE(Run([&] { return creator.h.world->ActiveSceneName() == "Anline"; }));
    Run([] { return false; }, 0.3); // the table starts
    EXPECT_EQ(ReadTextFile(creator.h.Path(kRoomCodeListFile)).value_or(""), code + "," + code)
        << "creating and then entering the table each list the room";
    Run([] { return false; }, 0.5);
    creator.h.world->LoadScene("MainScene");
    joiner.h.world->LoadScene("MainScene");
    ASSERT_TRUE(Run([&] {
        return creator.h.world->ActiveSceneName() == "MainScene" &&
               joiner.h.world->ActiveSceneName() == "MainScene";
    }));
    Run([] { return false; }, 0.3); // the menus start
    // The "?" tells a missing file from an emptied one: the list has to exist and hold nothing.
    EXPECT_EQ(ReadTextFile(creator.h.Path(kRoomCodeListFile)).value_or("?"), "");
    Run([] { return false; }, 0.5);
    joiner.h.Click("Online");
    joiner.h.Click("JoinRoom");
    joiner.h.Type("RoomCodeInput", code);
    joiner.h.Click("Join");
    ASSERT_TRUE(Run([&] { return joiner.h.Active("RoomCodeInvalid"); }));
}

} // namespace
} // namespace velkoda::testing
