// A friend's invitation link on the menu: the join panel with the code in it,
// the notice for a code no room could have, and a link that waits while the
// phone has no network.
#include "MenuFixture.h"

#include "common/Invitation.h"

namespace velkoda::testing {
namespace {

std::string EnteredCode(Phone& p) {
    return p.Menu().roomCodeField->Text();
}

TEST(Invitation, TheLinkOpensTheJoinPanelWithTheCodeAndTheFriendsMeet) {
    MemoryDatabase db;
    Phone creator(db, "M,3,Zovu", 11);
    creator.StartMenu();
    creator.h.Click("Online");
    creator.h.Click("CreateRoom");
    creator.Frames(3);
    const std::string code = creator.ShownCode();

    Phone joiner(db, "F,2,Rure", 12);
    // The scenes hold a copy of the context, so the invitation must be set before ApplyContext,
    // and that must run before the menu loads.
    joiner.h.context.invitation =
        std::make_shared<PendingInvitation>(InvitedRoom("http://h.example/?room=" + code));
    joiner.ApplyContext();
    joiner.StartMenu();
    joiner.Frames(2);
    EXPECT_TRUE(joiner.h.Active("JoinRoomPanel"));
    // The create panel also sets openPanel to 2, so it is the animator's 20, against 10 there,
    // that shows the join panel is the one open.
    EXPECT_EQ(joiner.Panel().GetInteger("OnlinePanelAnimation"), 20);
    EXPECT_EQ(joiner.Menu().openPanel, 2);
    EXPECT_EQ(EnteredCode(joiner), code);
    EXPECT_FALSE(joiner.h.Active("RoomCodeInvalid"));

    // Taken before Join because Container() looks the record up through the MainMenu, and joining
    // asks for another scene.
    CrossSceneRecord& container = joiner.Container();
    joiner.h.Click("Join");
    // The joiner runs first: the phones meet only through the shared database, so its entry has to
    // be there before the creator's frames look for it.
    joiner.Frames(3);
    creator.Frames(2);
    EXPECT_EQ(joiner.h.LastRequest(), "Anline");
    EXPECT_EQ(creator.h.LastRequest(), "Anline");
    EXPECT_EQ(container.roomCode, code);
    EXPECT_EQ(container.playerNumber, 2);
}

// The join panel says the player was invited, and by whom when the link
// says; opened from the menu's own control it says nothing of the kind.
TEST(Invitation, TheJoinPanelSaysWhoInvited) {
    // The empty name adds no parameter to the link, which gives the line without a name.
    for (const char* inviter : {"Zovu", ""}) {
        MemoryDatabase db;
        Phone p(db, "F,2,Rure");
        p.h.context.invitation = std::make_shared<PendingInvitation>(
            InvitationFrom("http://h.example/?room=12345678" + InviterParameter(inviter)));
        p.ApplyContext();
        p.StartMenu();
        p.Frames(2);
        // An assertion that stops the test, since the next line follows the pointer from Find
        // without a check.
        ASSERT_TRUE(p.h.Active("InvitedText"));
        const std::string line = p.h.world->Find("InvitedText")->GetComponent<Label>()->text;
        EXPECT_EQ(line,
                  *inviter ? "Zovu invited you: press Join" : "You were invited to this room: press Join");
        EXPECT_NE(std::find(p.h.device.announcements.begin(), p.h.device.announcements.end(), line),
                  p.h.device.announcements.end())
            << "and it is said";
        // Leaving the panel and coming back by the menu's own control must drop the line about the
        // invitation.
        p.h.Click("JoinBack");
        p.h.Click("JoinRoom");
        EXPECT_FALSE(p.h.Active("InvitedText"));
    }
}

TEST(Invitation, ACodeNoRoomCouldHaveShowsTheNotice) {
    // One code has letters, one has seven digits and one has twelve, while a room code has 8 to 11
    // digits. InvitedRoom hands such text on as it is, so the menu has to judge it.
    for (const char* link : {"http://h.example/?room=12ab5678", "?room=1234567", "123456789012"}) {
        SCOPED_TRACE(link);
        MemoryDatabase db;
        Phone p(db, "F,2,Rure");
        p.h.context.invitation = std::make_shared<PendingInvitation>(InvitedRoom(link));
        p.ApplyContext();
        p.StartMenu();
        p.Frames(2);
        EXPECT_TRUE(p.h.Active("JoinRoomPanel"));
        EXPECT_TRUE(p.h.Active("RoomCodeInvalid"));
        EXPECT_EQ(EnteredCode(p), "");
        // The form of the code alone rules it out, so the database is not asked.
        EXPECT_EQ(db.reads, 0);
        p.Advance(3.2);
        EXPECT_FALSE(p.h.Active("RoomCodeInvalid"));
    }
}

TEST(Invitation, AnUnknownRoomShowsTheNoticeOnJoin) {
    MemoryDatabase db;
    Phone p(db, "F,2,Rure");
    // Eight digits are well formed, so the code reaches the field; only Join can find that the
    // empty database has no such room.
    p.h.context.invitation = std::make_shared<PendingInvitation>("98765432");
    p.ApplyContext();
    p.StartMenu();
    p.Frames(2);
    EXPECT_EQ(EnteredCode(p), "98765432");
    p.h.Click("Join");
    p.Frames(2);
    EXPECT_TRUE(p.h.Active("RoomCodeInvalid"));
    EXPECT_EQ(p.h.LastRequest(), "");

    // The next menu start does not open the link a second time.
    p.StartMenu();
    p.Frames(2);
    EXPECT_EQ(p.Menu().openPanel, 0);
    EXPECT_FALSE(p.h.Active("JoinRoomPanel"));
}

TEST(Invitation, WithoutANetworkTheLinkWaitsForAMenuThatIsOnline) {
    MemoryDatabase db;
    Phone p(db, "F,2,Rure", 1, false);
    p.h.context.invitation = std::make_shared<PendingInvitation>("98765432");
    p.ApplyContext();
    p.StartMenu();
    p.Frames(2);
    EXPECT_EQ(p.Menu().openPanel, 0);
    EXPECT_FALSE(p.h.Active("JoinRoomPanel"));
    // An offline menu must leave the invitation untaken, because Take empties it for good.
    EXPECT_TRUE(p.h.context.invitation->Pending());

    // The context holds a pointer to this report, so the change is seen without another
    // ApplyContext.
    p.reach.reachable = true;
    p.StartMenu();
    p.Frames(2);
    EXPECT_TRUE(p.h.Active("JoinRoomPanel"));
    EXPECT_EQ(EnteredCode(p), "98765432");
}

} // namespace
} // namespace velkoda::testing
