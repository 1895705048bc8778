// The main menu: profile, online control, clean-up of left rooms, opening
// animation, back steps and the double-press exit, links and the toast.
#include "MenuFixture.h"

#include <functional>

#include "common/RoomCode.h"
#include "platform/engine/Files.h"

namespace velkoda::testing {
namespace {

TEST(MainMenu, ShowsProfilePictureAndNameAndOffersOnlineWhenReachable) {
    MemoryDatabase db;
    Phone p(db, "F,2,Rure");
    p.StartMenu();
    auto& m = p.Menu();
    ASSERT_EQ(m.profilePictures.size(), 1u);
    // The profile's picture number 2 counts from 1, hence index 1.
    EXPECT_EQ(m.profilePictures[0]->sprite, FemalePictures()[1]);
    EXPECT_EQ(m.profileNames[0]->text, "Rure");
    EXPECT_TRUE(p.h.Active("Online"));
    EXPECT_TRUE(p.h.Active("StoreAndCoinItem"));
    // The menu's own container carries the mode, so it is the one kept.
    EXPECT_EQ(m.record->mode, "Lawkal");
    EXPECT_TRUE(m.record->Object().SurvivesSceneChange());
}

// Offline, the list must stay as it was, or the rooms it names could not be deleted at a later
// start.
TEST(MainMenu, CleansUpLeftRoomsOnlyWhenOnline) {
    struct Case {
        const char* list;
        bool online;
        std::vector<std::string> deleted;
        const char* listAfter;
    };
    const Case cases[] = {
        {"11111111,22222222", true, {"RoomCode/11111111", "RoomCode/22222222"}, ""},
        {"33333333", true, {"RoomCode/33333333"}, ""},
        {",44444444,44444444", true, {"RoomCode/44444444", "RoomCode/44444444"}, ""},
        {"abc", true, {}, ""},
        {"11111111,22222222", false, {}, "11111111,22222222"},
    };
    for (const auto& c : cases) {
        MemoryDatabase db;
        Phone p(db, "M,1,Zovu", 1, c.online);
        // Written before StartMenu because the clean-up runs as the menu loads.
        WriteTextFile(p.h.Path(kRoomCodeListFile), c.list);
        p.StartMenu();
        std::vector<std::string> deleted;
        // A deletion shows up among the writes as the JSON text null at the room's path; other
        // writes are passed over.
        for (auto& w : db.writes)
            if (w.json == "null") deleted.push_back(w.path);
        EXPECT_EQ(deleted, c.deleted) << c.list;
        // The fallback "?" keeps a missing file apart from one that was emptied, which reads as
        // "".
        EXPECT_EQ(ReadTextFile(p.h.Path(kRoomCodeListFile)).value_or("?"), c.listAfter) << c.list;
        EXPECT_EQ(p.h.Active("Online"), c.online);
    }
}

TEST(MainMenu, CreatesAnEmptyListWhenOnlineAndNoneExists) {
    MemoryDatabase db;
    Phone p(db, "M,1,Zovu");
    p.StartMenu();
    // The fallback differs from "", so this passes only when the file exists and is empty.
    EXPECT_EQ(ReadTextFile(p.h.Path(kRoomCodeListFile)).value_or("missing"), "");
}

TEST(MainMenu, OpeningAnimationFollowsStartPack) {
    for (int v : {1, 2}) {
        MemoryDatabase db;
        Phone p(db, "M,1,Zovu");
        p.h.world->Prefs().SetInt("StartPack", v);
        p.StartMenu();
        EXPECT_EQ(p.Panel().GetInteger("ShowStartingAniamtion"), v);
        EXPECT_FALSE(p.h.world->QuitRequested());
    }
    MemoryDatabase db;
    Phone missing(db, "M,1,Zovu");
    missing.StartMenu();
    // With nothing stored, the menu opens as it does for a StartPack of 2.
    EXPECT_EQ(missing.Panel().GetInteger("ShowStartingAniamtion"), 2);

    Phone odd(db, "M,1,Zovu");
    odd.h.world->Prefs().SetInt("StartPack", 5);
    odd.StartMenu();
    // A StartPack other than 1 or 2 makes the menu ask to quit, as 5 does here.
    EXPECT_TRUE(odd.h.world->QuitRequested());
}

TEST(MainMenu, BackStepsFromTheCreatePanelThenDoublePressExits) {
    MemoryDatabase db;
    Phone p(db, "M,1,Zovu");
    p.StartMenu();
    p.h.Click("Online");
    p.h.Click("CreateRoom");
    EXPECT_EQ(p.Menu().openPanel, 2);
    EXPECT_EQ(p.Panel().GetInteger("OnlinePanelAnimation"), 10);

    // An injected key takes effect in the next frame, so each press is followed by one. The steps
    // go from the create panel to the online choice, then to the main panel, and only there does
    // Back count towards leaving.
    p.h.world->InjectKey(Key::Back);
    p.Frames(1);
    EXPECT_EQ(p.Panel().GetInteger("OnlinePanelAnimation"), 1);
    EXPECT_TRUE(p.h.Active("OnlineChoice"));
    p.h.world->InjectKey(Key::Back);
    p.Frames(1);
    EXPECT_EQ(p.Panel().GetInteger("OnlinePanelAnimation"), 0);
    EXPECT_EQ(p.Panel().GetInteger("ShowStartingAniamtion"), 1);
    EXPECT_TRUE(p.h.Active("MainPanel"));
    EXPECT_TRUE(p.h.Active("StoreAndCoinItem"));
    p.h.world->InjectKey(Key::Back);
    p.Frames(1);
    // The first press on the main panel only hides this item; the second, 0.3 s later and so
    // within half a second, asks to quit.
    EXPECT_FALSE(p.h.Active("StoreAndCoinItem"));
    EXPECT_FALSE(p.h.world->QuitRequested());
    p.Advance(0.3);
    p.h.world->InjectKey(Key::Back);
    p.Frames(1);
    EXPECT_TRUE(p.h.world->QuitRequested());
}

TEST(MainMenu, TwoBackPressesMoreThanHalfASecondApartDoNotExit) {
    MemoryDatabase db;
    Phone p(db, "M,1,Zovu");
    p.StartMenu();
    p.h.world->InjectKey(Key::Back);
    p.Frames(1);
    p.Advance(0.6);
    p.h.world->InjectKey(Key::Back);
    p.Frames(1);
    EXPECT_FALSE(p.h.world->QuitRequested());
    // The press after 0.6 s comes too late to be the second of a pair, so it counts as a new first
    // one: 1, not 2.
    EXPECT_EQ(p.Menu().backPresses, 1);
}

TEST(MainMenu, LocalPlayLinksAndToast) {
    MemoryDatabase db;
    Phone p(db, "M,1,Zovu");
    p.StartMenu();
    p.Menu().OpenOnlineChoice();
    EXPECT_TRUE(p.h.Active("Toast"));
    EXPECT_EQ(p.Menu().toastText->text, "Coming Soon...");
    p.Menu().OpenStorePage();
    ASSERT_EQ(p.h.device.openedUrls.size(), 1u);
    EXPECT_EQ(p.h.device.openedUrls[0], p.h.context.settings.storePageLink);
    // Kept as a pointer so that the last check can tell the same record from a new one with equal
    // fields once the table scene is loaded.
    CrossSceneRecord* kept = &p.Container();
    p.h.Click("Play");
    EXPECT_EQ(p.h.LastRequest(), "Lawkal");
    EXPECT_EQ(kept->mode, "Lawkal");
    EXPECT_EQ(p.h.world->ActiveSceneName(), "Lawkal");
    EXPECT_EQ(CrossSceneRecord::Find(*p.h.world), kept) << "the menu's container survives into the table";
}

TEST(MainMenu, UpdatePanelOpensAndClosesWithTheOnlineControlShown) {
    MemoryDatabase db;
    Phone p(db, "M,1,Zovu", 1, false); // no network: the online control starts hidden
    p.StartMenu();
    EXPECT_FALSE(p.h.Active("Online"));
    p.h.Click("CheckUpdate");
    EXPECT_TRUE(p.h.Active("UpdatePanel"));
    EXPECT_FALSE(p.h.Active("Play"));
    EXPECT_FALSE(p.h.Active("OfflineNote")) << "the panel hides the menu's controls and the note alike";
    p.h.Click("CloseUpdate");
    // Closing takes time: the panel is still there after 0.2 s and gone by 0.3 s. A change to its
    // length must stay between these two or move them.
    p.Advance(0.2);
    EXPECT_TRUE(p.h.Active("UpdatePanel"));
    p.Advance(0.1);
    EXPECT_FALSE(p.h.Active("UpdatePanel"));
    EXPECT_TRUE(p.h.Active("Play"));
    // Closing the panel shows the online control even though this phone started without a network
    // and had it hidden.
    EXPECT_TRUE(p.h.Active("Online"));
    EXPECT_FALSE(p.h.Active("OfflineNote")); // the control stands in its place
}

TEST(MainMenu, UpdatePanelOpenedAgainIsSeenWholeAndWorks) {
    // Reopened after it closed, and reopened while it was still closing.
    for (double closedFor : {0.5, 0.1}) {
        MemoryDatabase db;
        Phone p(db, "M,1,Zovu");
        p.StartMenu();
        p.h.Click("CheckUpdate");
        p.h.Click("CloseUpdate");
        p.Advance(closedFor);
        // The closing time lies between 0.2 and 0.3 s, so 0.25 parts the two cases: after 0.5 s
        // the menu's control can be clicked, after 0.1 s the panel is opened by a direct call.
        if (closedFor > 0.25)
            p.h.Click("CheckUpdate");
        else
            p.Menu().OfferUpdateWhenOlder(); // the closing panel still covers the menu
        // Long enough for the first closing to have run out, so a hide still due from it would
        // show up as a missing panel.
        p.Advance(0.5);
        ASSERT_TRUE(p.h.Active("UpdatePanel")) << closedFor;
        // An active panel could still be partly faded from the interrupted closing, so its alpha
        // is checked too.
        EXPECT_FLOAT_EQ(p.h.world->Find("UpdatePanel")->GetComponent<UiRect>()->EffectiveAlpha(), 1)
            << closedFor;
        p.h.Click("UpdateApp");
        EXPECT_EQ(p.h.device.openedUrls.size(), 1u) << closedFor;
        p.h.Click("CloseUpdate");
        p.Advance(0.5);
        EXPECT_FALSE(p.h.Active("UpdatePanel")) << closedFor;
        EXPECT_TRUE(p.h.Active("Play")) << closedFor;
    }
}

// Strict comparisons mean that rectangles which only share an edge do not overlap: with x 0, w 10
// against x 10, the test 10 < 10 fails.
bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// The names of the controls a player can use that `notice` lies over.
std::vector<std::string> ControlsUnder(World& w, const std::string& notice) {
    std::vector<std::string> covered;
    GameObject* n = w.Find(notice);
    // A notice that is not found gives a non-empty list, so the caller's comparison with an empty
    // one fails with a message instead of passing for want of anything to compare.
    if (!n) return {"(" + notice + " is not shown)"};
    const Rect over = n->GetComponent<UiRect>()->ScreenRect();
    for (GameObject* o : w.AllObjects()) {
        // Hidden objects and those without a rectangle cannot be covered.
        if (!o->ActiveInHierarchy() || !o->GetComponent<UiRect>()) continue;
        const Button* b = o->GetComponent<Button>();
        // A button counts only while it can be pressed; input fields and toggles count whenever
        // they are active.
        const bool control =
            (b && b->interactable) || o->GetComponent<InputField>() || o->GetComponent<Toggle>();
        if (control && Overlap(over, o->GetComponent<UiRect>()->ScreenRect())) covered.push_back(o->Name());
    }
    return covered;
}

TEST(MainMenu, NoticesCoverNoControlOfThePanelTheyAreAbout) {
    // A case runs in a fixed order: the taps, then the typed code with Join, then `show`. A null
    // `typed` or an empty `show` skips its step.
    struct Case {
        const char* notice;
        std::vector<const char*> taps;
        const char* typed;                   // then Join
        std::function<void(MainMenu&)> show; // else shown by the taps
    };
    const Case cases[] = {
        {"RoomCodeInvalid", {"Online", "JoinRoom"}, "98765432", {}},          // an unknown code
        {"PopupMessage", {"Online", "CreateRoom", "ShareCode"}, nullptr, {}}, // no messaging app
        {"LobbyNotice",
         {"Online", "JoinRoom"},
         nullptr,
         [](MainMenu& m) { m.ShowLobbyNotice(MainMenu::kNoAnswer); }},
        {"LobbyNotice",
         {"Online", "CreateRoom"},
         nullptr,
         [](MainMenu& m) { m.ShowLobbyNotice(MainMenu::kOwnRoom); }},
        {"Toast", {}, nullptr, [](MainMenu& m) { m.ShowToast("Coming Soon..."); }},
    };
    // A new phone for each case, so no notice or open panel carries over from the one before.
    for (const Case& c : cases) {
        MemoryDatabase db;
        Phone p(db, "F,2,Rure");
        p.StartMenu();
        for (const char* t : c.taps)
            p.h.Click(t);
        if (c.typed) {
            p.h.Type("RoomCodeInput", c.typed);
            p.h.Click("Join");
        }
        if (c.show) c.show(p.Menu());
        p.Frames(2);
        // Comparing with an empty list, rather than checking for emptiness, prints the names of
        // the covered controls on failure.
        EXPECT_EQ(ControlsUnder(*p.h.world, c.notice), std::vector<std::string>{}) << c.notice;
    }
}

} // namespace
} // namespace velkoda::testing
