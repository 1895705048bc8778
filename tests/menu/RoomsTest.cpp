// Room creation and joining between two phones on one in-memory database.
#include "MenuFixture.h"

#include "common/RoomCode.h"
#include "platform/engine/Files.h"
#include "protocol/Envelope.h"
#include "protocol/RecordJson.h"
#include "protocol/RecordReaders.h"
#include "settings/RoomCodeSharing.h"

#include <functional>

namespace velkoda::testing {
namespace {

// Uses the password of default settings, so these tests can open what the phones write and seal
// records the phones can read.
const online::Envelope kEnvelope{GameSettings{}.envelopePassword};

// Gives the opened text of the record at a path, or "" where the path holds nothing, so comparing
// with an expected record fails for a missing room too.
std::string Opened(const MemoryDatabase& db, const std::string& path) {
    auto it = db.values.find(path);
    return it == db.values.end() ? "" : online::OpenRecord(kEnvelope, it->second);
}

// Creates a room on `p` and returns its code.
std::string CreateRoom(Phone& p) {
    // Starts from the main panel of a started menu. The three frames give the code check and the
    // write time to finish; where no room could be made the result is "".
    p.h.Click("Online");
    p.h.Click("CreateRoom");
    p.Frames(3);
    return p.ShownCode();
}

TEST(Rooms, CreatingWritesTheOpeningRecordAndAddsTheCodeToTheList) {
    for (const char* before : {"", "12345678"}) {
        MemoryDatabase db;
        Phone p(db, "M,3,Zovu");
        p.StartMenu();
        // Written after StartMenu on purpose: a menu that starts with a network deletes the rooms
        // in the list and empties it, which would wipe the code put here.
        WriteTextFile(p.h.Path(kRoomCodeListFile), before);
        std::string code = CreateRoom(p);
        // Codes run from 10,000,000 to 10,000,000,000, which is 8 to 11 digits.
        ASSERT_GE(code.size(), 8u);
        ASSERT_LE(code.size(), 11u);
        EXPECT_EQ(Opened(db, "RoomCode/" + code), "{\"n1\":\"M,3,Zovu\"}");
        // An empty list gets the bare code, with no leading comma; a list of "12345678" becomes
        // "12345678," followed by the new code.
        std::string want = std::string(before).empty() ? code : std::string(before) + "," + code;
        EXPECT_EQ(ReadTextFile(p.h.Path(kRoomCodeListFile)).value_or(""), want);
        EXPECT_EQ(p.Container().roomCode, code);
        auto* share = p.Menu().sharing;
        EXPECT_EQ(share->roomCode, code);
        EXPECT_TRUE(share->shareControl->interactable);
        // The first notification is the opening record: keep waiting, as player 1.
        EXPECT_EQ(p.Container().playerNumber, 1);
        EXPECT_EQ(p.h.LastRequest(), "");
    }
}

TEST(Rooms, ACodeWhoseRoomExistsIsSkipped) {
    MemoryDatabase db;
    Phone p(db, "M,3,Zovu");
    p.StartMenu();
    // The first two codes drawn belong to live rooms.
    std::vector<std::string> live;
    // The codes are random and cannot be known beforehand, so the hook fills each of the first two
    // paths at the moment it is read. Those reads find a live game and the third finds nothing,
    // which makes three reads for one room.
    db.onRead = [&](const std::string& path) {
        if (live.size() < 2) {
            live.push_back(path);
            db.values[path] = online::WrapRecord(kEnvelope, "{\"ss\":\"3,12/20/2024 2:05:07 PM\"}");
        }
    };
    std::string code = CreateRoom(p);
    ASSERT_EQ(live.size(), 2u);
    EXPECT_EQ(db.reads, 3);
    ASSERT_FALSE(code.empty());
    EXPECT_NE("RoomCode/" + code, live[0]);
    for (auto& path : live)
        EXPECT_EQ(Opened(db, path), "{\"ss\":\"3,12/20/2024 2:05:07 PM\"}") << "overwritten";
    EXPECT_EQ(Opened(db, "RoomCode/" + code), "{\"n1\":\"M,3,Zovu\"}");
}

// A failed read is not taken as proof that a code is free: no record is written, no code is shown
// and sharing stays off.
TEST(Rooms, NoRoomIsMadeWhenTheCodeCannotBeChecked) {
    MemoryDatabase db;
    Phone p(db, "M,3,Zovu");
    p.StartMenu();
    db.failReads = true;
    EXPECT_EQ(CreateRoom(p), "");
    EXPECT_TRUE(db.values.empty());
    EXPECT_FALSE(p.Menu().sharing->shareControl->interactable);
}

TEST(Rooms, CodeDrawCoversEveryIntegerOfTheRange) {
    // Single-precision draws would give only multiples of 2^k above 2^24;
    // odd codes are as common as even ones.
    Random r(7);
    int odd = 0, below = 0;
    const int n = 4000;
    for (int i = 0; i < n; ++i) {
        // DrawRoomCode returns text. The upper end has 11 digits and does not fit in 32 bits,
        // hence the long long.
        long long v = std::stoll(DrawRoomCode(r));
        ASSERT_GE(v, 10'000'000LL);
        ASSERT_LE(v, 10'000'000'000LL);
        odd += v % 2;
        // The middle of the range: (10,000,000 + 10,000,000,000) / 2 = 5,005,000,000.
        below += v < 5'005'000'000LL;
    }
    // Each count has to be 2000 give or take 400. The standard deviation for 4000 fair draws is
    // about 32, so chance alone will not fail this, while draws that are nearly all even would
    // leave odd close to 0.
    EXPECT_NEAR(odd, n / 2, n / 10);
    EXPECT_NEAR(below, n / 2, n / 10);
}

TEST(Rooms, TwoPhonesMeetAndBothAskForTheOnlineTable) {
    MemoryDatabase db;
    // Each phone has its own world and seed; the database is the one thing they share.
    Phone creator(db, "M,3,Zovu", 11);
    Phone joiner(db, "F,2,Rure", 12);
    creator.StartMenu();
    joiner.StartMenu();
    std::string code = CreateRoom(creator);
    CrossSceneRecord& c1 = creator.Container();
    CrossSceneRecord& c2 = joiner.Container();

    joiner.h.Click("Online");
    joiner.h.Click("JoinRoom");
    EXPECT_EQ(joiner.Panel().GetInteger("OnlinePanelAnimation"), 20);
    joiner.h.Type("RoomCodeInput", code);
    joiner.h.Click("Join");
    // The joiner goes first: its frames look the room up and write the joining record, and the
    // creator's frames then let its listener act on that record.
    joiner.Frames(3);
    creator.Frames(2);

    EXPECT_EQ(joiner.h.LastRequest(), "Anline");
    EXPECT_EQ(creator.h.LastRequest(), "Anline");
    // The containers the menus filled are the ones the online tables find.
    EXPECT_EQ(CrossSceneRecord::Find(*creator.h.world), &c1);
    EXPECT_EQ(CrossSceneRecord::Find(*joiner.h.world), &c2);
    EXPECT_EQ(c1.playerNumber, 1);
    EXPECT_EQ(c2.playerNumber, 2);
    EXPECT_EQ(c1.roomCode, code);
    EXPECT_EQ(c2.roomCode, code);
    EXPECT_EQ(c1.ownProfile, "M,3,Zovu");
    EXPECT_EQ(c1.opponentProfile, "F,2,Rure");
    EXPECT_EQ(c2.ownProfile, "F,2,Rure");
    EXPECT_EQ(c2.opponentProfile, "M,3,Zovu");
    EXPECT_EQ(c1.mode, "Anline");
    EXPECT_EQ(c2.mode, "Anline");
    // The joining record has replaced the opening one at the same path, so the creator's profile
    // is no longer stored there. Each side keeps the other's profile in its own container.
    EXPECT_EQ(Opened(db, "RoomCode/" + code), "{\"n2\":\"F,2,Rure\"}");
}

TEST(Rooms, AnUnknownCodeShowsTheNoticeForThreeSecondsAndAConfirmRestartsIt) {
    MemoryDatabase db;
    Phone p(db, "F,2,Rure");
    p.StartMenu();
    p.h.Click("Online");
    p.h.Click("JoinRoom");

    p.h.Click("Join"); // empty text: not numeric, nothing is looked up
    p.Frames(2);
    EXPECT_EQ(db.reads, 0);
    EXPECT_FALSE(p.h.Active("RoomCodeInvalid"));

    p.h.Type("RoomCodeInput", "98765432");
    p.h.Click("Join");
    p.Frames(2);
    EXPECT_TRUE(p.h.Active("RoomCodeInvalid"));
    p.Advance(2.0);
    p.h.Click("Join");
    p.Frames(2);
    // By now 4 s have passed since the first confirm but only 2 s since the second, so a notice
    // still showing proves the restart. The next 1.2 s bring it to 3.2 s, past the limit.
    p.Advance(2.0);
    EXPECT_TRUE(p.h.Active("RoomCodeInvalid")) << "the second confirm restarts the 3 s";
    p.Advance(1.2);
    EXPECT_FALSE(p.h.Active("RoomCodeInvalid"));
    EXPECT_TRUE(p.h.Active("JoinRoomPanel"));
    EXPECT_EQ(p.h.LastRequest(), "");
}

TEST(Rooms, PanelsCloseWithoutANetwork) {
    MemoryDatabase db;
    Phone p(db, "F,2,Rure", 1, false);
    p.StartMenu();
    // Called directly, because the menu hides its online control without a network and a click
    // could not get here. Both methods have to refuse by themselves.
    p.Menu().CreateRoom();
    p.Menu().ShowJoinPanel();
    p.Frames(2);
    EXPECT_EQ(p.Panel().GetInteger("OnlinePanelAnimation"), 0);
    EXPECT_EQ(p.Menu().openPanel, 0);
    EXPECT_TRUE(db.writes.empty());
}

TEST(Rooms, TheMenuListenersGoWithTheMenu) {
    MemoryDatabase db;
    Phone p(db, "M,3,Zovu");
    p.StartMenu();
    std::string code = CreateRoom(p);
    // One listener waits for the joiner while the menu lives. It must go with the scene, or a
    // later change to the room would be reported to a menu that no longer exists.
    EXPECT_EQ(db.LiveListeners("RoomCode/" + code), 1u);
    p.h.world->LoadScene("Account");
    p.Frames(2);
    EXPECT_EQ(db.LiveListeners("RoomCode/" + code), 0u);
}

// A notice about a room panel's control covers none of that panel's
// controls, on the shortest and the tallest phone screens.
TEST(Rooms, NoticesCoverNoControlOfThePanelTheyAreAbout) {
    struct Case {
        const char* panel;
        const char* notice;
    };
    for (int height : {960, 1260})
        for (Case c : {Case{"JoinRoom", "RoomCodeInvalid"}, Case{"CreateRoom", "PopupMessage"}}) {
            SCOPED_TRACE(std::string(c.notice) + " at 540x" + std::to_string(height));
            MemoryDatabase db;
            Phone p(db, "F,2,Rure", 1, true, 540, height);
            p.StartMenu();
            p.h.Click("Online");
            p.h.Click(c.panel);
            // Time passes before anything is measured, so that the places compared are not those
            // of the panel's first frame after the click.
            p.Advance(0.5);
            if (std::string(c.panel) == "JoinRoom") {
                p.h.Type("RoomCodeInput", "98765432");
                p.h.Click("Join");
            } else {
                p.Menu().sharing->Share(); // no messaging app here
            }
            p.Frames(2);
            GameObject* notice = p.h.world->Find(c.notice);
            ASSERT_NE(notice, nullptr);
            const Rect n = notice->GetComponent<UiRect>()->ScreenRect();
            // Goes through the whole world, not just the panel, and skips whatever is hidden or is
            // neither a button nor an input field.
            for (GameObject* o : p.h.world->AllObjects()) {
                if (!o->ActiveInHierarchy() || (!o->GetComponent<Button>() && !o->GetComponent<InputField>()))
                    continue;
                const Rect r = o->GetComponent<UiRect>()->ScreenRect();
                // The comparisons are strict, so rectangles that only share an edge do not
                // overlap: a notice ending at y = 100 may touch a button that starts there.
                const bool overlap = r.x < n.x + n.w && n.x < r.x + r.w && r.y < n.y + n.h && n.y < r.y + r.h;
                EXPECT_FALSE(overlap) << o->Name();
            }
        }
}

TEST(Rooms, ANewRoomClosesTheEarlierOneSoAFriendMeetsTheCreatorInTheRoomJoined) {
    MemoryDatabase db;
    Phone creator(db, "M,3,Zovu", 11);
    Phone joiner(db, "F,2,Rure", 12);
    creator.StartMenu();
    joiner.StartMenu();
    CrossSceneRecord& c1 = creator.Container();
    CrossSceneRecord& c2 = joiner.Container();
    const std::string first = CreateRoom(creator);
    creator.h.Click("CreateBack");
    creator.h.Click("CreateRoom");
    creator.Frames(3);
    const std::string second = creator.ShownCode();
    // If both codes were the same, the checks that the first room is gone would contradict the
    // room just made, so the test stops here.
    ASSERT_NE(first, second);
    EXPECT_EQ(db.values.count("RoomCode/" + first), 0u) << "the earlier room is deleted";
    EXPECT_EQ(db.LiveListeners("RoomCode/" + first), 0u) << "and nobody listens there";

    // The friend types the older code: no room, and nobody goes anywhere.
    joiner.h.Click("Online");
    joiner.h.Click("JoinRoom");
    joiner.h.Type("RoomCodeInput", first);
    joiner.h.Click("Join");
    joiner.Frames(3);
    creator.Frames(2);
    // The creator still waits in the second room, yet the older code must not lead there or
    // anywhere else.
    EXPECT_TRUE(joiner.h.Active("RoomCodeInvalid"));
    EXPECT_EQ(creator.h.LastRequest(), "");

    // A joining record that lands in the old room all the same moves nobody.
    db.SetRawJson("RoomCode/" + first, online::WrapRecord(kEnvelope, "{\"n2\":\"F,2,Rure\"}"));
    creator.Frames(2);
    EXPECT_EQ(creator.h.LastRequest(), "");

    // Emptied first, so that the field holds the second code alone and not the remains of the
    // earlier try.
    joiner.h.world->Find("RoomCodeInput")->GetComponent<InputField>()->SetText("");
    joiner.h.Type("RoomCodeInput", second);
    joiner.h.Click("Join");
    joiner.Frames(3);
    creator.Frames(2);
    EXPECT_EQ(creator.h.LastRequest(), "Anline");
    EXPECT_EQ(joiner.h.LastRequest(), "Anline");
    EXPECT_EQ(c1.roomCode, second);
    EXPECT_EQ(c2.roomCode, second);
}

TEST(Rooms, ACreatorWhoseNameHoldsTheJoiningKeyKeepsWaiting) {
    MemoryDatabase db;
    // The name ends in the letters n2, the key of a joining record. Searching the record's text
    // for n2 would find them in {"n1":"M,3,Ann2"} and send the creator to the table alone; the key
    // itself has to be looked at.
    Phone p(db, "M,3,Ann2");
    p.StartMenu();
    const std::string code = CreateRoom(p);
    p.Frames(3);
    EXPECT_EQ(Opened(db, "RoomCode/" + code), "{\"n1\":\"M,3,Ann2\"}");
    EXPECT_EQ(p.h.LastRequest(), "") << "the opening record is not a joining record";
}

// What a joiner is told, by what the room holds or how the read ends.
TEST(Rooms, AFullRoomOnesOwnRoomAndASilentDatabaseAreToldToTheJoiner) {
    // One way a join is refused. arrange runs once the phone has a room of its own and before the
    // join; it gets the code that will be typed, which is the phone's own where typeOwnCode is
    // set.
    struct Case {
        const char* what;
        std::function<void(MemoryDatabase&, const std::string& code)> arrange;
        bool typeOwnCode;
        const char* notice;
    };
    const std::vector<Case> cases = {
        {"a friend has joined already",
         [](MemoryDatabase& db, const std::string& code) {
             db.values["RoomCode/" + code] = online::WrapRecord(kEnvelope, "{\"n2\":\"F,1,Bo\"}");
         },
         false, MainMenu::kRoomFull},
        {"the game is under way",
         [](MemoryDatabase& db, const std::string& code) {
             db.values["RoomCode/" + code] =
                 online::WrapRecord(kEnvelope, "{\"ss\":\"3,12/20/2024 2:05:07 PM\"}");
         },
         false, MainMenu::kRoomFull},
        {"the rules refuse the read",
         [](MemoryDatabase& db, const std::string&) {
             // Fails just as the last case does except for the error text, so that text alone
             // decides between a full room and a database that gave no answer.
             db.failReads = true;
             db.readError = "permission_denied";
         },
         false, MainMenu::kRoomFull},
        {"the phone types its own room's code", [](MemoryDatabase&, const std::string&) {}, true,
         MainMenu::kOwnRoom},
        {"the read fails", [](MemoryDatabase& db, const std::string&) { db.failReads = true; }, false,
         MainMenu::kNoAnswer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryDatabase db;
        Phone p(db, "F,2,Rure");
        p.StartMenu();
        const std::string own = CreateRoom(p);
        const std::string code = c.typeOwnCode ? own : "55555555";
        c.arrange(db, code);
        // Counted after the phone's own room is made and the case arranged, so what the comparison
        // below can still catch is a write made on the way to the join or by it.
        const std::size_t writes = db.writes.size();
        p.h.Click("CreateBack");
        p.h.Click("JoinRoom");
        p.h.Type("RoomCodeInput", code);
        p.h.Click("Join");
        p.Frames(3);
        EXPECT_TRUE(p.h.Active("LobbyNotice"));
        EXPECT_EQ(p.Menu().lobbyNoticeText->text, c.notice);
        EXPECT_FALSE(p.h.Active("RoomCodeInvalid"));
        EXPECT_EQ(db.writes.size(), writes) << "nothing is written into a room that was refused";
        EXPECT_EQ(p.h.LastRequest(), "");
        p.Advance(3.1);
        EXPECT_FALSE(p.h.Active("LobbyNotice"));
    }
}

TEST(Rooms, ACreatePanelWhoseDatabaseDoesNotAnswerSaysSoAndTriesAgain) {
    MemoryDatabase db;
    Phone p(db, "M,3,Zovu");
    p.StartMenu();
    // Unlike failReads, this brings neither a value nor an error, so only the menu's own time
    // limit can end the wait.
    db.silentReads = true;
    EXPECT_EQ(CreateRoom(p), "");
    // Checks both sides of the limit: 1 s before it, a few frames aside, nothing is said, and 1.2
    // s later the notice is up.
    p.Advance(MainMenu::kAnswerSeconds - 1);
    EXPECT_FALSE(p.h.Active("CreateFailed"));
    p.Advance(1.2);
    EXPECT_TRUE(p.h.Active("CreateFailed"));
    EXPECT_EQ(p.Menu().roomCodeText->text, "");
    EXPECT_TRUE(db.writes.empty());

    db.silentReads = false;
    // The retry begins a new attempt from the same panel. It has to clear the notice and end in a
    // room like any first try.
    p.h.Click("RetryCreate");
    p.Frames(3);
    EXPECT_FALSE(p.h.Active("CreateFailed"));
    const std::string code = p.ShownCode();
    ASSERT_FALSE(code.empty());
    EXPECT_EQ(Opened(db, "RoomCode/" + code), "{\"n1\":\"M,3,Zovu\"}");
}

} // namespace
} // namespace velkoda::testing
