// Sharing the room code: the missing messaging app, the intent through the
// bridge, the wait for the focus, the popup and the orientation cover.
#include "MenuFixture.h"

#include "settings/PopupMessage.h"
#include "settings/RoomCodeSharing.h"

namespace velkoda::testing {
namespace {

// A phone with whatever apps the test lists. It keeps each intent instead of opening a chooser, so
// a test can count the shares and read what was sent.
struct RecordingBridge : share::ShareBridge {
    std::vector<std::string> packages;
    std::vector<share::ShareIntent> started;
    std::vector<std::string> InstalledPackages() override { return packages; }
    void StartChooser(const share::ShareIntent& i) override { started.push_back(i); }
    bool OnDevice() const override { return true; }
};

// A browser without a share sheet: the clipboard, answering when it likes.
struct ClipboardBridge : share::ShareBridge {
    std::vector<std::string> copied;
    std::optional<bool> result; // what CopyResult says until the test changes it
    std::vector<std::string> InstalledPackages() override { return {}; }
    void StartChooser(const share::ShareIntent&) override {}
    bool OnDevice() const override { return true; }
    bool CanCopy() const override { return true; }
    void Copy(const std::string& text) override { copied.push_back(text); }
    // Empty means the copy is still under way; true or false ends the wait.
    std::optional<bool> CopyResult() override { return result; }
};

TEST(Share, OnTheDesktopThePopupSaysTheAppIsMissingAndEveryPressRestartsIt) {
    MemoryDatabase db;
    Phone p(db, "M,3,Zovu");
    p.StartMenu();
    auto& share = *p.Menu().sharing;
    share.Share();
    EXPECT_TRUE(p.h.Active("PopupMessage"));
    EXPECT_EQ(p.Menu().popup->label->text, "Whatsapp Not Found");
    p.Advance(1.0);
    share.Share();
    // The popup would have gone by now without the second press: 2 s have passed since the first
    // one but only 1 s since the second. The next 0.4 s show that it closes between 1 and 1.4 s
    // after the last press.
    p.Advance(1.0);
    EXPECT_TRUE(p.h.Active("PopupMessage"));
    p.Advance(0.4);
    EXPECT_FALSE(p.h.Active("PopupMessage"));
    // A share that found no app must not leave the flag set, since presses are ignored while it
    // is.
    EXPECT_FALSE(share.sharing);
}

TEST(Share, TheInvitationGoesToTheMessagingAppAndPressesWaitForTheFocus) {
    MemoryDatabase db;
    Phone p(db, "M,3,Zovu");
    p.StartMenu();
    auto& share = *p.Menu().sharing;
    // Held by the test as well as by the sharing component, so the recorded intents can be read
    // from here.
    auto bridge = std::make_shared<RecordingBridge>();
    // The mail app comes first in the list, so taking the first package instead of looking for the
    // messaging app would fail.
    bridge->packages = {"com.example.mail", "com.whatsapp"};
    share.bridge = bridge;
    share.roomCode = "12345678";
    share.storePageLink = "https://store.example/velkoda";

    share.Share();
    ASSERT_EQ(bridge->started.size(), 1u);
    // A reference into the vector, which the second Share below may reallocate. Do not use i after
    // that call.
    const auto& i = bridge->started[0];
    EXPECT_EQ(i.package, "com.whatsapp");
    EXPECT_EQ(i.type, "text/plain");
    EXPECT_EQ(i.chooserTitle, "Share your high score");
    EXPECT_EQ(i.subject, "I want to Play \"Velkoda\" with you!");
    EXPECT_EQ(
        i.text,
        "I want to Play \"Velkoda\" with you! Please install it from \nhttps://store.example/velkoda\n\n"
        "Start Game and Go to Online and Join the Room with Room Code \"12345678\"\n"
        "Or tap to join: http://127.0.0.1:8765/?room=12345678&from=Zovu\n"
        "Believe me this is Awesome Game!");
    EXPECT_TRUE(share.sharing);
    p.Frames(3);
    share.Share(); // no focus reported yet: ignored
    EXPECT_EQ(bridge->started.size(), 1u);
    // The focus coming back is what ends a share. The flag clears in the frames that follow, and
    // only then does a press start the next one.
    p.h.device.PushFocus(true);
    p.Frames(2);
    EXPECT_FALSE(share.sharing);
    share.Share();
    EXPECT_EQ(bridge->started.size(), 2u);
}

TEST(Share, TheInvitationLinkLeadsToTheServersPublicSite) {
    // The first case takes the link from the game server's address, keeping scheme and host and
    // dropping the path. In the second inviteSite is set and wins over the server, and its closing
    // slash is not doubled. With neither usable, the link line is left out and the rest of the
    // invitation stays.
    const struct {
        const char* gameServerUrl;
        const char* inviteSite;
        const char* linkLine; // "" = no link in the text
    } cases[] = {
        {"https://dice.example.org/Velkoda/default.php", "",
         "Or tap to join: https://dice.example.org/?room=12345678&from=Zovu\n"},
        {"http://127.0.0.1:8765/Velkoda/default.php", "https://play.example.net/",
         "Or tap to join: https://play.example.net/?room=12345678&from=Zovu\n"},
        {"not a url", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gameServerUrl);
        MemoryDatabase db;
        Phone p(db, "M,3,Zovu");
        // Both settings go in before ApplyContext and StartMenu, so that the menu starts with
        // them.
        p.h.context.settings.gameServerUrl = c.gameServerUrl;
        p.h.context.settings.inviteSite = c.inviteSite;
        p.ApplyContext();
        p.StartMenu();
        auto& share = *p.Menu().sharing;
        auto bridge = std::make_shared<RecordingBridge>();
        bridge->packages = {"com.whatsapp"};
        share.bridge = bridge;
        share.roomCode = "12345678";
        share.Share();
        ASSERT_EQ(bridge->started.size(), 1u);
        const std::string& text = bridge->started[0].text;
        const std::string before = "Room Code \"12345678\"\n";
        const auto at = text.find(before);
        ASSERT_NE(at, std::string::npos);
        // Compares all that follows the room code line, so a missing, doubled or extra line fails,
        // not just a wrong link.
        EXPECT_EQ(text.substr(at + before.size()),
                  std::string(c.linkLine) + "Believe me this is Awesome Game!");
    }
}

// Where there is no share sheet but a clipboard, the invitation (text and
// link) is copied and the popup says so once the copy is done; a copy that
// fails or never answers says to read the code out instead. A tap on the
// code copies the digits alone.
TEST(Share, WithoutAShareSheetTheInvitationIsCopiedAndThePopupSaysHowItWent) {
    const struct {
        std::optional<bool> answer;
        double after; // seconds before the answer comes
        const char* popup;
    } cases[] = {
        {true, 0, "Invitation copied"},
        {true, 1.0, "Invitation copied"},
        {false, 0, "Could not copy: read the code out"},
        {std::nullopt, 0, "Could not copy: read the code out"}, // no answer within 3 s
    };
    for (const auto& c : cases) {
        MemoryDatabase db;
        Phone p(db, "M,3,Zovu");
        p.StartMenu();
        auto& share = *p.Menu().sharing;
        auto bridge = std::make_shared<ClipboardBridge>();
        share.bridge = bridge;
        share.roomCode = "1234567890";
        share.Share();
        ASSERT_EQ(bridge->copied.size(), 1u);
        EXPECT_NE(bridge->copied[0].find("Room Code \"1234567890\""), std::string::npos);
        EXPECT_NE(bridge->copied[0].find("/?room=1234567890"), std::string::npos);
        EXPECT_TRUE(share.sharing);
        share.Share(); // while the copy is under way: nothing more
        EXPECT_EQ(bridge->copied.size(), 1u);
        // The result is still empty here, so no popup may show yet. In the second case the copy
        // stays open for 1.05 s before the answer arrives.
        p.Advance(c.after + 0.05);
        EXPECT_FALSE(p.h.Active("PopupMessage"));
        bridge->result = c.answer;
        // An answer has to show within 0.05 s. Without one the wait comes to 0.05 + 3.1 = 3.15 s,
        // just past the 3 s limit, and the flag must clear then too.
        p.Advance(c.answer ? 0.05 : 3.1);
        EXPECT_TRUE(p.h.Active("PopupMessage"));
        EXPECT_EQ(p.Menu().popup->label->text, c.popup);
        EXPECT_FALSE(share.sharing);
    }

    MemoryDatabase db;
    Phone p(db, "M,3,Zovu");
    p.StartMenu();
    auto bridge = std::make_shared<ClipboardBridge>();
    // The answer is there before the tap, so a single frame is enough for the popup.
    bridge->result = true;
    p.Menu().sharing->bridge = bridge;
    p.h.Click("Online");
    p.h.Click("CreateRoom");
    p.Frames(3);
    p.h.Click("MyCodeBox");
    p.Frames(1);
    ASSERT_EQ(bridge->copied.size(), 1u);
    // The panel shows the code in groups, such as "1234 5678", but the copy has to be the
    // ungrouped form that a joiner types.
    EXPECT_EQ(bridge->copied[0], p.Menu().sharing->roomCode);
    EXPECT_EQ(p.Menu().popup->label->text, "Code copied");
}

TEST(Share, TheOverlayCoversTheMenuWhileNotUpright) {
    MemoryDatabase db;
    Phone p(db, "M,3,Zovu");
    p.StartMenu();
    p.Frames(1);
    EXPECT_FALSE(p.h.Active("OrientationWaitingOverlay"));
    // Unknown counts as not upright, so the cover also shows while the device cannot tell how it
    // is held.
    for (auto o :
         {ScreenOrientation::LandscapeLeft, ScreenOrientation::LandscapeRight, ScreenOrientation::Unknown}) {
        p.h.device.SetOrientation(o);
        p.Frames(1);
        EXPECT_TRUE(p.h.Active("OrientationWaitingOverlay"));
    }
    // Upside down is still portrait, so the cover has to lift here just as it does the right way
    // up.
    p.h.device.SetOrientation(ScreenOrientation::PortraitUpsideDown);
    p.Frames(1);
    EXPECT_FALSE(p.h.Active("OrientationWaitingOverlay"));
}

} // namespace
} // namespace velkoda::testing
