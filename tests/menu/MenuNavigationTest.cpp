// The menu as a phone's browser sees it: each panel a step of the back
// navigation, forward opening a screen again, no quitting, online play that
// follows the network, and an update that comes with a reload.
#include "MenuFixture.h"

#include "common/RoomCode.h"
#include "platform/engine/Files.h"
#include "settings/RoomCodeSharing.h"

#include <algorithm>

namespace velkoda::testing {
namespace {

std::vector<int> Depths(const HeadlessDevice& d) {
    std::vector<int> out;
    for (const auto& n : d.navigation)
        out.push_back(n.depth);
    return out;
}

void Back(Phone& p) {
    p.h.world->InjectKey(Key::Back);
    p.Frames(1);
}

// Online choice, join panel and back again: one step each, reported once,
// whether the back key or the panels' own back controls take the steps.
TEST(MenuNavigation, EachPanelIsOneStepOfTheBackNavigation) {
    for (bool onScreen : {false, true}) {
        SCOPED_TRACE(onScreen ? "on-screen back controls" : "back key");
        MemoryDatabase db;
        Phone p(db, "M,1,Zovu");
        p.StartMenu();
        p.Frames(1);
        p.h.Click("Online");
        EXPECT_TRUE(p.h.Active("OnlineChoice"));
        p.h.Click("JoinRoom");
        EXPECT_TRUE(p.h.Active("JoinRoomPanel"));
        onScreen ? p.h.Click("JoinBack") : Back(p);
        EXPECT_TRUE(p.h.Active("OnlineChoice"));
        onScreen ? p.h.Click("OnlineBack") : Back(p);
        p.Frames(1);
        EXPECT_TRUE(p.h.Active("MainPanel"));
        EXPECT_FALSE(p.h.Active("OnlineChoice"));
        EXPECT_EQ(Depths(p.h.device), (std::vector<int>{0, 1, 2, 1, 0}));
        EXPECT_EQ(p.h.device.navigation[1].screen, "OnlineChoice");
    }
}

// The update panel is a step above the menu, and back closes it; where the
// app cannot quit, back presses on the main screen never end it.
TEST(MenuNavigation, BackClosesTheUpdatePanelAndNeverQuitsWhereTheAppCannot) {
    MemoryDatabase db;
    Phone p(db, "M,1,Zovu");
    p.h.device.canQuit = false;
    p.StartMenu();
    p.Frames(1);
    p.h.Click("CheckUpdate");
    p.Frames(1);
    EXPECT_TRUE(p.h.Active("UpdatePanel"));
    EXPECT_EQ(p.h.device.navigation.back().depth, 1);
    Back(p);
    p.Advance(0.3);
    EXPECT_FALSE(p.h.Active("UpdatePanel"));
    EXPECT_TRUE(p.h.Active("Online"));
    EXPECT_EQ(p.h.device.navigation.back().depth, 0);
    for (int i = 0; i < 3; ++i)
        Back(p);
    EXPECT_FALSE(p.h.world->QuitRequested());
}

// Forward after a step back opens the screen again as its control would;
// a screen the menu cannot open from here is left alone.
TEST(MenuNavigation, ForwardOpensTheScreenItNamesAgain) {
    const struct {
        const char* forward;
        const char* request; // the scene the menu asks for; "" none
        bool onlineChoice;
    } cases[] = {
        {"Lawkal", "Lawkal", false},   {"OnlineVideo Tutorial", "OnlineVideo Tutorial", false},
        {"Account", "Account", false}, {"OnlineChoice", "", true},
        {"Anline", "", false}, // a room cannot be walked back into
        {"RoomPanel", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.forward);
        MemoryDatabase db;
        Phone p(db, "M,1,Zovu");
        p.StartMenu();
        p.h.device.forwardRequest = c.forward;
        p.Frames(1);
        EXPECT_TRUE(p.h.device.forwardRequest.empty()); // taken once
        EXPECT_EQ(p.h.LastRequest(), c.request);
        if (*c.request) continue; // the menu has gone
        EXPECT_EQ(p.Menu().openPanel, c.onlineChoice ? 1 : 0);
    }
}

// A menu opened without a network offers online play as soon as one comes
// (and cleans up the rooms left behind then), and takes it away when it goes.
TEST(MenuNavigation, OnlinePlayComesBackWithTheNetwork) {
    MemoryDatabase db;
    Phone p(db, "M,1,Zovu", 1, false);
    WriteTextFile(p.h.Path(kRoomCodeListFile), "11111111");
    p.StartMenu();
    p.Frames(2);
    EXPECT_FALSE(p.h.Active("Online"));
    EXPECT_TRUE(p.h.Active("OfflineNote")) << "the menu says why online play is missing";
    const auto& said = p.h.device.announcements;
    EXPECT_NE(std::find(said.begin(), said.end(), "Online play needs a network"), said.end())
        << "and says it to a player who cannot see it";
    EXPECT_TRUE(db.writes.empty());
    p.reach.reachable = true;
    p.Frames(1);
    EXPECT_TRUE(p.h.Active("Online"));
    EXPECT_FALSE(p.h.Active("OfflineNote"));
    ASSERT_EQ(db.writes.size(), 1u);
    EXPECT_EQ(db.writes[0].path, "RoomCode/11111111");
    EXPECT_EQ(ReadTextFile(p.h.Path(kRoomCodeListFile)).value_or("?"), "");
    p.reach.reachable = false;
    p.Frames(1);
    EXPECT_FALSE(p.h.Active("Online"));
    EXPECT_TRUE(p.h.Active("OfflineNote"));
    // Back again: the rooms were cleaned up once, the control returns.
    p.reach.reachable = true;
    p.Frames(1);
    EXPECT_TRUE(p.h.Active("Online"));
    EXPECT_EQ(db.writes.size(), 1u);
}

// Where a newer build comes with a reload (a page), the update panel offers
// that, and nothing is opened in a store.
TEST(MenuNavigation, WhereTheAppIsAPageTheUpdatePanelReloads) {
    for (bool page : {false, true}) {
        SCOPED_TRACE(page ? "page" : "store");
        MemoryDatabase db;
        Phone p(db, "M,1,Zovu");
        p.h.device.updatesByReload = page;
        p.h.context.settings.storePageLink = "https://store.example/velkoda";
        p.ApplyContext();
        p.StartMenu();
        p.h.Click("CheckUpdate");
        p.Frames(1);
        auto labels = p.h.world->Find("UpdateApp")->GetComponentsInChildren<Label>();
        ASSERT_EQ(labels.size(), 1u);
        EXPECT_EQ(labels[0]->text, page ? "Load the newest version" : "Open the store");
        p.h.Click("UpdateApp");
        EXPECT_EQ(p.h.device.reloads, page ? 1 : 0);
        EXPECT_EQ(p.h.device.openedUrls, page ? std::vector<std::string>{}
                                              : std::vector<std::string>{"https://store.example/velkoda"});
    }
}

TEST(MenuNavigation, TheRoomCodeIsShownInGroupsForReadingOut) {
    const std::pair<const char*, const char*> cases[] = {
        {"12345678", "1234 5678"},
        {"123456789", "1 2345 6789"},
        {"1234567890", "12 3456 7890"},
        {"12345678901", "123 4567 8901"},
        {"", ""},
    };
    for (auto [code, shown] : cases)
        EXPECT_EQ(RoomCodeForReading(code), shown);
    MemoryDatabase db;
    Phone p(db, "M,1,Zovu");
    p.StartMenu();
    p.h.Click("Online");
    p.h.Click("CreateRoom");
    p.Frames(3);
    const std::string code = p.Menu().sharing->roomCode;
    EXPECT_EQ(p.Menu().roomCodeText->text, RoomCodeForReading(code));
}

} // namespace
} // namespace velkoda::testing
