// The online table end to end inside one process: two phones, the in-memory
// database and the real game endpoint on loopback.
#include "OnlineTableFixture.h"

#include "common/RoomCode.h"
#include "platform/engine/Files.h"
#include "protocol/RecordJson.h"
#include "protocol/RecordReaders.h"
#include "table/OnlineSymbolDisplays.h"
#include "table/SymbolButtons.h"

namespace velkoda::testing {
namespace {

// Plays the online table with two simulated phones that share one in-memory database and one game
// server, and checks what the players see and what ends up in the room's record. Choices and
// results travel as wrapped records at one database path, while throw requests go to the server
// over loopback. Time moves by frames: RunUntil polls the network and advances both phones, so a
// test waits for a condition or lets game time pass before it looks. The usual order is start,
// choose a symbol, throw, then let the presentation end, when the roles swap.
const online::Envelope kEnvelope{GameSettings{}.envelopePassword};
constexpr const char* kRoom = "12345678";
const std::string kPath = std::string("RoomCode/") + kRoom;

class OnlineTable : public ::testing::Test {
  protected:
    // The server starts first because both phones take its port when they are built. The room's
    // record holds just the joining player's profile and is in place before either phone loads its
    // scene.
    void SetUp() override {
        server::ServerConfig cfg;
        cfg.port = 0;
        cfg.game.allowUnsigned = true; // the phones' sign-in is a stand-in with no ID token
        port = srv.Start(cfg);
        db.values[kPath] = online::WrapRecord(kEnvelope, "{\"n2\":\"F,3,Rure\"}");
        p1 = std::make_unique<TablePhone>(db, http, port, 1, kRoom, "M,2,Zovu", "F,3,Rure", 21);
        p2 = std::make_unique<TablePhone>(db, http, port, 2, kRoom, "F,3,Rure", "M,2,Zovu", 22);
    }
    // The phones go before the server and the objects they refer to. One test has already stopped
    // the server by then, so Stop has to bear a second call.
    void TearDown() override {
        p1.reset();
        p2.reset();
        srv.Stop();
    }
    // Kept out of SetUp so that a test can change the container, the sign-in or the files before
    // the scene loads.
    void StartBoth() {
        p1->Start();
        p2->Start();
        Settle(0.05); // the first notifications arrive
    }
    // Dereferences both phones, so it can't be used once a test has destroyed one.
    template <class F> bool Run(F done, double seconds = 5) { return RunUntil(net, *p1, *p2, done, seconds); }
    // Counts frames instead of real time: 0.05 s gives int(0.05 * 60) = 3, and the condition first
    // holds on its fourth check, after three frames. The 30 s is a bound on real time, and
    // reaching it isn't reported, since the result of Run is dropped.
    void Settle(double gameSeconds) {
        int frames = static_cast<int>(gameSeconds * 60);
        int n = 0;
        Run([&] { return ++n > frames; }, 30);
    }
    std::string Record() { return online::OpenRecord(kEnvelope, db.values[kPath]); }
    // Player 2 picks `symbol` and confirms.
    void Choose(TablePhone& chooser, int symbol) {
        // Ready sends what is selected, so the symbol comes first. Either phone can be the
        // chooser, since the roles swap after a throw.
        chooser.h.Click("Symbol " + std::to_string(symbol));
        chooser.h.Click("Ready");
    }

    server::Server srv;
    std::uint16_t port = 0;
    net::NetService net;
    net::HttpClient http{net};
    MemoryDatabase db;
    std::unique_ptr<TablePhone> p1, p2;
};

TEST_F(OnlineTable, StartShowsBothPlayersAndPlayerTwoChoosesFirst) {
    WriteTextFile(p1->h.Path(kRoomCodeListFile), "87654321");
    StartBoth();
    auto& m1 = p1->Manager();
    EXPECT_EQ(m1.ownName->text, "Zovu");
    EXPECT_EQ(m1.opponentName->text, "Rure");
    // Picture numbers in a profile start at 1 and the arrays at 0: "M,2,Zovu" gives index 1 and
    // "F,3,Rure" index 2.
    EXPECT_EQ(m1.ownPicture->sprite, MalePictures()[1]);
    EXPECT_EQ(m1.opponentPicture->sprite, FemalePictures()[2]);
    EXPECT_TRUE(m1.matchAnimation->GetBool("Runit"));
    Settle(0.5);
    EXPECT_TRUE(p1->Shown("MatchedText"));
    Settle(2.5);
    EXPECT_FALSE(p1->Shown("MatchedText"))
        << m1.matchAnimation->CurrentState() << " " << m1.matchAnimation->StateTime();
    EXPECT_FALSE(p1->Shown("ClientQuiltoButtonOption"));
    EXPECT_TRUE(p2->Shown("ClientQuiltoButtonOption"));
    EXPECT_EQ(p1->Table().myPlayer, 1);
    EXPECT_EQ(p2->Table().myPlayer, 2);
    EXPECT_TRUE(p1->Table().HoldsThrow());
    EXPECT_FALSE(p2->Table().HoldsThrow());
    // Both registered the room's deletion for when their connection ends.
    ASSERT_EQ(db.onDisconnect.size(), 2u);
    EXPECT_EQ(db.onDisconnect[0].path, kPath);
    EXPECT_EQ(db.onDisconnect[0].json, "null");
    // The list grows only where it exists.
    EXPECT_EQ(ReadTextFile(p1->h.Path(kRoomCodeListFile)).value_or(""), std::string("87654321,") + kRoom);
    EXPECT_FALSE(FileExists(p2->h.Path(kRoomCodeListFile)));
}

TEST_F(OnlineTable, WithoutARoomCodeTheTableLeavesTheDatabaseAlone) {
    // An empty code would turn the path into "RoomCode/", the parent of every room, so another
    // pair's room is planted here to show that it stays.
    db.values["RoomCode/99999999"] = online::WrapRecord(kEnvelope, "{\"n1\":\"M,1,Aka\"}");
    p1->container->roomCode = "";
    p1->Start();
    Settle(2.2);
    EXPECT_TRUE(db.onDisconnect.empty()) << "no deletion of every room on disconnect";
    EXPECT_EQ(db.values.count("RoomCode/99999999"), 1u);
    EXPECT_EQ(p1->h.world->ActiveSceneName(), "MainScene");
}

TEST_F(OnlineTable, NoSignedInUserClosesTheApp) {
    p1->auth.signedIn = false;
    p1->Start();
    EXPECT_TRUE(p1->h.world->QuitRequested());
}

// Follows one turn in each direction: player 2 chooses and player 1 throws, then the other way
// round, which shows that the swap reaches the controls on both phones and not just the thrower's
// number.
TEST_F(OnlineTable, AWholeTurnThenTheRolesSwap) {
    StartBoth();
    EXPECT_FALSE(p1->Table().tableTapControl->interactable) << "the thrower waits for the symbol";

    // Ready with nothing selected writes nothing.
    p2->h.Click("Ready");
    EXPECT_EQ(Record(), "{\"n2\":\"F,3,Rure\"}");
    EXPECT_TRUE(p2->Shown("ClientQuiltoButtonOption"));

    Choose(*p2, 3);
    EXPECT_FALSE(p2->Shown("ClientQuiltoButtonOption"));
    // The value goes on with a time stamp after the comma, so the search stops there.
    EXPECT_TRUE(Record().find("\"ss\":\"3,") != std::string::npos);
    ASSERT_TRUE(Run([&] { return p1->Table().tableTapControl->interactable; }));
    EXPECT_TRUE(p1->Shown("ChosenSymbol 3")) << "the thrower sees symbol 3";
    EXPECT_TRUE(p1->Shown("AdminQuiltoIconShow"));
    EXPECT_TRUE(p2->Shown("MyChoiceFrame 3"));

    p1->h.Click("ThrowControl");
    // Zero on both phones means the throw has reached them and is being presented; checks made
    // earlier could compare a phone that hasn't heard of it yet.
    ASSERT_TRUE(Run([&] { return p2->Table().ControlsReady() == 0 && p1->Table().ControlsReady() == 0; }));
    int charming1 = p1->h.world->Find("QuiltoParent")->GetComponent<Animator>()->GetInteger("Charming");
    int charming2 = p2->h.world->Find("QuiltoParent")->GetComponent<Animator>()->GetInteger("Charming");
    EXPECT_EQ(charming1, charming2);
    EXPECT_EQ(p1->Manager().throwNumber, p2->Manager().throwNumber);
    EXPECT_EQ(p1->Table().thrower, 2);
    EXPECT_EQ(p2->Table().thrower, 2);
    // The phone that did not throw asks for the turn change; its record names player 2.
    ASSERT_TRUE(Run([&] { return Record().find("randomo") != std::string::npos; }));
    auto turn = online::ReadOnlineRecord(true, Record());
    // Half a second more gives a second request time to show up. The write log is then searched,
    // because the current record alone couldn't reveal a repeat.
    Settle(0.5);
    int turnRecords = 0;
    for (auto& w : db.writes)
        if (w.path == kPath && online::OpenRecord(kEnvelope, w.json).find("randomo") != std::string::npos)
            ++turnRecords;
    EXPECT_EQ(turnRecords, 1) << "only the phone that did not throw asks for the turn change";
    EXPECT_EQ(turn.kind, online::OnlineRecordKind::Turn);
    EXPECT_EQ(turn.player, 2);
    EXPECT_FALSE(turn.forced);

    // Long enough for the presentation to finish, which is when the panels and the right to throw
    // change hands.
    Settle(6.2);
    EXPECT_TRUE(p2->Table().HoldsThrow()) << "player 2 throws next";
    EXPECT_FALSE(p1->Table().HoldsThrow());
    EXPECT_TRUE(p1->Shown("ClientQuiltoButtonOption")) << "player 1 chooses next";
    EXPECT_TRUE(p2->Shown("WaitingforOpponentOption"));
    EXPECT_TRUE(p1->Shown("OpponentTurn"));

    Choose(*p1, 5);
    ASSERT_TRUE(Run([&] { return p2->Table().tableTapControl->interactable; }));
    p2->h.Click("ThrowControl");
    ASSERT_TRUE(Run([&] { return p1->Table().ControlsReady() == 0 && p2->Table().ControlsReady() == 0; }));
    EXPECT_EQ(p1->Table().thrower, 1);
    EXPECT_EQ(p2->Table().thrower, 1);
}

// What each player reads names the other: the thrower waits for the
// friend's symbol, the chooser is told what to do and who throws. The
// cards sit alike on both phones, the room's creator on the left, and the
// own card says "you".
TEST_F(OnlineTable, TheTextsNameTheOtherPlayerAndTheCardsSitAlike) {
    StartBoth();
    auto text = [](TablePhone& p, const char* name) {
        return p.h.world->Find(name)->GetComponent<Label>()->text;
    };
    EXPECT_TRUE(p1->Shown("WaitingforOpponentOption"));
    EXPECT_EQ(text(*p1, "WaitingText"), "Waiting for Rure to pick a symbol");
    EXPECT_EQ(text(*p2, "ChoiceTitle"), "Pick a symbol for Zovu, then Ready");
    EXPECT_TRUE(p2->Shown("OpponentTurn"));
    EXPECT_EQ(text(*p2, "OpponentTurnText"), "Zovu throws");
    for (TablePhone* p : {p1.get(), p2.get()}) {
        EXPECT_EQ(text(*p, "MeTag"), "you");
        auto x = [&](const char* card) {
            return p->h.world->Find(card)->GetComponent<UiRect>()->ScreenRect().x;
        };
        // On player 1's phone the creator's card is the own one, on player 2's the opponent's, so
        // the comparison turns round with the phone.
        const bool creatorLeft =
            p == p1.get() ? x("MeCard") < x("OpponentCard") : x("OpponentCard") < x("MeCard");
        EXPECT_TRUE(creatorLeft) << "player " << (p == p1.get() ? 1 : 2);
    }

    // The symbol picked is said on both phones, and after the throw both
    // say the same six faces.
    Choose(*p2, 4);
    ASSERT_TRUE(Run([&] { return p1->Table().tableTapControl->interactable; }));
    EXPECT_EQ(p2->h.device.announcements.back(), "You picked heart. Zovu throws.");
    EXPECT_EQ(p1->h.device.announcements.back(),
              "Rure picked heart. Tap the table, or press Space, to throw.");
    p1->h.world->InjectKey(Key::Space); // Space throws as the tap does
    ASSERT_TRUE(Run([&] { return p1->Table().ControlsReady() == 0 && p2->Table().ControlsReady() == 0; }));
    Settle(6.3);
    const std::string faces = p1->Table().FacesText();
    // Six faces joined by commas make five commas.
    EXPECT_EQ(std::count(faces.begin(), faces.end(), ','), 5) << faces;
    EXPECT_EQ(faces, p2->Table().FacesText());
    for (TablePhone* p : {p1.get(), p2.get()}) {
        const auto& said = p->h.device.announcements;
        EXPECT_NE(std::find(said.begin(), said.end(), faces), said.end()) << faces;
    }
}

TEST_F(OnlineTable, BothPhonesPlayTheSameRecordingPoseForPose) {
    StartBoth();
    Choose(*p2, 1);
    ASSERT_TRUE(Run([&] { return p1->Table().tableTapControl->interactable; }));
    p1->h.Click("ThrowControl");
    ASSERT_TRUE(Run([&] { return p2->Table().ControlsReady() == 0 && p1->Table().ControlsReady() == 0; }));
    auto* a1 = p1->h.world->Find("QuiltoParent")->GetComponent<Animator>();
    auto* a2 = p2->h.world->Find("QuiltoParent")->GetComponent<Animator>();
    // Each phone's presentation time and dice, frame by frame; the phones may
    // be a frame apart, so poses are compared where the times are equal.
    struct Moment {
        float t;
        std::array<Vec3, 6> dice;
    };
    // Pairs the animation time with the six dice positions, read in the same frame, so a later
    // match by time compares like with like.
    auto sample = [](TablePhone& p, Animator* a) {
        Moment m{a->StateTime(), {}};
        for (int i = 0; i < 6; ++i)
            m.dice[static_cast<std::size_t>(i)] =
                p.h.world->Find("Dice " + std::to_string(i + 1))->GetTransform().Position();
        return m;
    };
    std::vector<Moment> h1, h2;
    int frames = 0;
    // The condition does the recording: it is checked once before the first frame and again after
    // each one, so it stores 41 samples over 40 frames before it returns true.
    Run([&] {
        h1.push_back(sample(*p1, a1));
        h2.push_back(sample(*p2, a2));
        return ++frames > 40;
    });
    int compared = 0;
    // Samples of one phone are tried against those of the other. Times count as equal within 1e-5,
    // and time 0 is left out because the recording hasn't moved on from its start there.
    for (auto& m1 : h1)
        for (auto& m2 : h2)
            if (std::abs(m1.t - m2.t) < 1e-5f && m1.t > 0) {
                ++compared;
                for (std::size_t i = 0; i < 6; ++i) {
                    // Height is left out: it is 0.4 in every pose of the test recordings, while x
                    // depends on the throw and z on the die.
                    EXPECT_NEAR(m1.dice[i].x, m2.dice[i].x, 1e-5);
                    EXPECT_NEAR(m1.dice[i].z, m2.dice[i].z, 1e-5);
                }
            }
    // Without this the test would pass when no two times matched and nothing was compared.
    EXPECT_GT(compared, 10);
    EXPECT_EQ(a1->CurrentState(), a2->CurrentState());
    // Two idle phones would agree as well, so the shared state must be another one.
    EXPECT_NE(a1->CurrentState(), "Idle");
}

TEST_F(OnlineTable, AThrowRecordPlaysItsRecordingAndPassesTheTurn) {
    StartBoth();
    // A throw record the server never issued: thrower 2, number 60.
    db.SetRawJson(kPath,
                  online::WrapRecord(kEnvelope, "{\"CurrentTurn\":2,\"NumbeToSend\":60,\"Random\":7}"));
    Settle(0.05);
    for (TablePhone* p : {p1.get(), p2.get()}) {
        // The 60 in the record isn't the number kept: both phones must arrive at 111 from the same
        // record, and the animator gets 11 on both.
        EXPECT_EQ(p->Manager().throwNumber, 111);
        EXPECT_EQ(p->Table().throwNumber, 111);
        EXPECT_EQ(p->Table().thrower, 1);
        EXPECT_EQ(p->h.world->Find("QuiltoParent")->GetComponent<Animator>()->GetInteger("Charming"), 11);
        EXPECT_FALSE(p->Table().HoldsThrow()) << "nobody acts during the presentation";
    }
    // The server saw no throw: its answer keeps the turn, written with the number 0.
    ASSERT_TRUE(Run([&] {
        auto r = online::ReadOnlineRecord(true, Record());
        return r.kind == online::OnlineRecordKind::Turn && r.turnValue == 0;
    }));
    // Player 1 had the turn at the start and the server has seen no throw since, so 1 is the turn
    // it keeps.
    EXPECT_EQ(online::ReadOnlineRecord(true, Record()).player, 1);
}

TEST_F(OnlineTable, AForcedTurnChangeRefreshesBothAtOnce) {
    StartBoth();
    p1->h.Click("ChangeTurn");
    ASSERT_TRUE(Run([&] { return online::ReadOnlineRecord(true, Record()).forced; }));
    ASSERT_TRUE(Run([&] { return p1->Table().thrower == 2 && p2->Table().thrower == 2; }));
    Run([] { return true; });
    EXPECT_TRUE(p2->Table().HoldsThrow());
    EXPECT_FALSE(p2->Shown("ClientQuiltoButtonOption")) << "the new thrower no longer chooses";
    EXPECT_TRUE(p1->Shown("ClientQuiltoButtonOption"));
    EXPECT_TRUE(p1->Shown("OpponentTurn"));
    EXPECT_TRUE(p2->Shown("WaitingforOpponentOption"));
}

TEST_F(OnlineTable, AnOutOfTurnThrowRequestChangesNothing) {
    StartBoth();
    // Taken after the start, so what was written while the scenes loaded isn't counted.
    std::size_t writes = db.writes.size();
    p2->Manager().RequestThrow(); // player 1 holds the throw
    // The answer has to be in before its lack of effect means anything; throwCall is empty until a
    // request has been made, hence the null test.
    ASSERT_TRUE(Run([&] { return p2->Manager().throwCall && p2->Manager().throwCall->IsDone(); }));
    Settle(0.2);
    EXPECT_EQ(db.writes.size(), writes);
    EXPECT_EQ(p1->Table().ControlsReady(), 1);
    EXPECT_EQ(p2->Table().ControlsReady(), 1);
    EXPECT_EQ(p1->Table().thrower, 1);
    EXPECT_EQ(p2->Table().thrower, 1);
}

TEST_F(OnlineTable, AThrowTheServerNeverAnsweredGivesTheControlBack) {
    StartBoth();
    Choose(*p2, 2);
    ASSERT_TRUE(Run([&] { return p1->Table().tableTapControl->interactable; }));
    srv.Stop(); // the game server is gone: the request fails
    p1->h.Click("ThrowControl");
    EXPECT_FALSE(p1->Table().tableTapControl->interactable) << "one tap, one request";
    // A failing request may take a while, so the limit is 20 s of real time in place of the usual
    // 5.
    ASSERT_TRUE(Run([&] { return p1->Manager().throwCall && p1->Manager().throwCall->IsDone(); }, 20));
    Settle(0.1);
    EXPECT_TRUE(p1->Table().tableTapControl->interactable);
    EXPECT_TRUE(p1->Shown("ThrowControl"));
    EXPECT_FALSE(p1->Shown("WaitingforOpponentOption"));
    EXPECT_EQ(p1->Table().ControlsReady(), 1);
}

TEST_F(OnlineTable, LeavingOrVanishingTakesBothBackToTheMenu) {
    StartBoth();
    // The back control asks first; staying changes nothing for either phone.
    p1->h.Click("BackButton");
    EXPECT_TRUE(p1->Shown("LeaveQuestion"));
    p1->h.Click("StayInRoom");
    Settle(0.3);
    EXPECT_FALSE(p1->Shown("LeaveQuestion"));
    EXPECT_FALSE(p2->Shown("RoomDeletedAnimation"));
    EXPECT_TRUE(db.values.count(kPath));

    p1->h.Click("BackButton");
    p1->h.Click("LeaveRoom");
    ASSERT_TRUE(Run([&] { return p1->Shown("RoomDeletedAnimation") && p2->Shown("RoomDeletedAnimation"); }));
    // Each phone says who left.
    EXPECT_EQ(p1->Manager().roomGoneText->text, "You left the room");
    EXPECT_EQ(p2->Manager().roomGoneText->text, "Zovu left the room");
    Settle(2.1);
    EXPECT_EQ(p1->h.world->ActiveSceneName(), "MainScene");
    EXPECT_EQ(p2->h.world->ActiveSceneName(), "MainScene");
    // The menu says it again to the one who stayed.
    EXPECT_TRUE(p2->Shown("LobbyNotice"));
    EXPECT_EQ(p2->h.world->Find("LobbyNotice Text")->GetComponent<Label>()->text, "Zovu left the room");
    EXPECT_FALSE(p1->Shown("LobbyNotice"));
}

TEST_F(OnlineTable, WhenOnePhoneVanishesTheOtherReturnsOnceTheServiceNotices) {
    StartBoth();
    p2.reset(); // the process of player 2 is gone
    db.Disconnect();
    // Run would dereference the destroyed phone, so RunUntil gets player 1 twice. Each round then
    // advances that phone two frames: 200 rounds make 400 frames, or about 6.7 s of game time.
    int frames = 0;
    ASSERT_TRUE(RunUntil(
        net, *p1, *p1, [&] { return ++frames > 200; }, 10));
    EXPECT_EQ(p1->h.world->ActiveSceneName(), "MainScene");
}

TEST_F(OnlineTable, AStaleChoiceIsNotActedOn) {
    StartBoth();
    // Stamped 16 s away from the thrower's clock.
    auto old = TimeText::Format(TimeText::SystemNow() - std::chrono::seconds(16));
    db.SetRawJson(kPath, online::WrapRecord(kEnvelope, "{\"ss\":\"2," + old + "\"}"));
    Settle(0.2);
    EXPECT_FALSE(p1->Table().tableTapControl->interactable);
    EXPECT_FALSE(p1->Shown("AdminQuiltoIconShow"));
}

// Taps the table where no panel covers it.
void TapTable(TablePhone& p) {
    World& w = *p.h.world;
    GameObject* screen = w.Find("ScreenClickBtn");
    ASSERT_NE(screen, nullptr);
    const Rect r = screen->GetComponent<UiRect>()->ScreenRect();
    // Twelve spots are tried in turn, given as fractions of the table's rectangle. For one of 400
    // by 800 at the origin the first is (200, 240).
    for (float fy : {0.3f, 0.45f, 0.6f, 0.2f})
        for (float fx : {0.5f, 0.25f, 0.75f}) {
            const float x = r.x + r.w * fx, y = r.y + r.h * fy;
            // A panel on top would take the tap, so a spot counts only if the table itself is what
            // the pointer hits.
            if (w.PointerTargetAt(x, y) != screen) continue;
            w.Tap(x, y);
            w.Frame();
            return;
        }
    FAIL() << "the table is covered everywhere";
}

TEST_F(OnlineTable, TapsOnTheOtherPlayersTurnShowTheRedScreenAndAskNothing) {
    StartBoth();
    ASSERT_FALSE(p2->Table().HoldsThrow());
    TapTable(*p2);
    EXPECT_TRUE(p2->Shown("RedOpponentScreen"));
    EXPECT_FALSE(p2->Manager().throwCall) << "no throw request out of turn";
    Settle(0.5);
    TapTable(*p2); // a second tap keeps it up for another second
    Settle(0.7);
    // About 1.2 s after the first tap and 0.7 s after the second: the first second alone would
    // have run out. The next wait brings it to 1.2 s after the second tap, and the screen goes.
    EXPECT_TRUE(p2->Shown("RedOpponentScreen"));
    Settle(0.5);
    EXPECT_FALSE(p2->Shown("RedOpponentScreen"));
    EXPECT_FALSE(p1->Shown("RedOpponentScreen")) << "the thrower's own table shows nothing";
}

TEST_F(OnlineTable, PassTurnWaitsForTheEndOfAThrowAndBothPhonesAgree) {
    StartBoth();
    Choose(*p2, 4);
    ASSERT_TRUE(Run([&] { return p1->Table().tableTapControl->interactable; }));
    p1->h.Click("ThrowControl");
    ASSERT_TRUE(Run([&] { return p1->Table().ControlsReady() == 0 && p2->Table().ControlsReady() == 0; }));
    Settle(0.2);
    EXPECT_FALSE(p1->Shown("ChangeTurn")) << "not offered while the throw is presented";
    EXPECT_FALSE(p2->Shown("ChangeTurn"));
    // Marks the end of the log, so the loop below looks at new writes alone. Other writes may
    // appear there, forced ones may not.
    const std::size_t writes = db.writes.size();
    p2->Manager().PassTurn(); // a control pressed the moment it went
    Settle(0.5);
    for (std::size_t i = writes; i < db.writes.size(); ++i)
        EXPECT_FALSE(online::ReadOnlineRecord(true, online::OpenRecord(kEnvelope, db.writes[i].json)).forced);
    // A forced turn record from a phone whose presentation ended a little
    // earlier waits for this phone's presentation to end.
    db.SetRawJson(kPath, online::WrapRecord(kEnvelope, "{\"CurrentTurn\":2,\"randomo\":10000}"));
    Settle(0.2);
    EXPECT_FALSE(p2->Shown("WaitingforOpponentOption")) << "no thrower's panel during the presentation";
    Settle(6.2);
    for (TablePhone* p : {p1.get(), p2.get()})
        EXPECT_TRUE(p->Shown("ChangeTurn"));
    // The throw's own swap and the forced record both name player 2, so the turn must change once
    // and not twice.
    EXPECT_TRUE(p2->Table().HoldsThrow());
    EXPECT_FALSE(p1->Table().HoldsThrow());
    EXPECT_FALSE(p2->Shown("ClientQuiltoButtonOption")) << "the thrower does not also choose";
    EXPECT_TRUE(p2->Shown("WaitingforOpponentOption"));
    EXPECT_TRUE(p1->Shown("ClientQuiltoButtonOption"));
}

TEST_F(OnlineTable, ALostConnectionIsShownAndAfterAWhileTheGameIsGivenUp) {
    StartBoth();
    db.connected = false;
    Settle(0.1);
    EXPECT_TRUE(p1->Shown("ConnectionLost"));
    db.connected = true; // it comes back in time
    Settle(0.1);
    EXPECT_FALSE(p1->Shown("ConnectionLost"));
    EXPECT_EQ(p1->h.world->ActiveSceneName(), "Anline");

    db.connected = false;
    // Stops one second short of the limit; the next 1.5 s carry the phone half a second past it.
    Settle(OnlineTableController::kReconnectSeconds - 1);
    EXPECT_EQ(p1->h.world->ActiveSceneName(), "Anline");
    EXPECT_TRUE(p1->Shown("ConnectionLost"));
    Settle(1.5);
    EXPECT_EQ(p1->h.world->ActiveSceneName(), "MainScene");
    EXPECT_TRUE(p1->Shown("LobbyNotice"));
    // The container outlives scene changes, so a notice left in it would still be there on the
    // next visit to the menu.
    EXPECT_EQ(p1->container->leaveNotice, "") << "shown once";
}

TEST_F(OnlineTable, EachTurnIsAnnouncedAndTheSymbolOfTheTurnBeforeLeaves) {
    // Find gives null when the banner isn't up; that case becomes "(hidden)" so that it can be
    // compared like a text.
    auto banner = [](TablePhone& p) {
        GameObject* b = p.h.world->Find("TurnBanner");
        return b ? b->GetComponentsInChildren<Label>().front()->text : std::string("(hidden)");
    };
    auto throwLooksUsable = [](TablePhone& p) {
        return p.h.world->Find("ThrowControl")->GetComponent<UiRect>()->alpha == 1;
    };
    StartBoth();
    Settle(0.3);
    EXPECT_EQ(banner(*p1), "Your turn");
    EXPECT_EQ(banner(*p2), "Zovu's turn");
    EXPECT_FALSE(throwLooksUsable(*p1)) << "the thrower waits for the symbol";
    Settle(2.0);
    EXPECT_EQ(banner(*p1), "(hidden)") << "the banner is short";

    Choose(*p2, 3);
    ASSERT_TRUE(Run([&] { return p1->Table().tableTapControl->interactable; }));
    // One more frame lets the control's look catch up with its flag.
    p1->Frame();
    EXPECT_TRUE(throwLooksUsable(*p1));
    EXPECT_TRUE(p1->Shown("ChosenSymbol 3"));
    p1->h.Click("ThrowControl");
    ASSERT_TRUE(Run([&] { return p2->Table().ControlsReady() == 0 && p1->Table().ControlsReady() == 0; }));
    EXPECT_EQ(banner(*p1), "(hidden)") << "no banner while the throw is presented";
    EXPECT_TRUE(p1->Shown("ChosenSymbol 3")) << "the symbol stays up beside the dice";
    // One control ready again on both phones marks the end of the presentation. The 10 s is real
    // time, while the presentation runs on the frame clock.
    ASSERT_TRUE(
        Run([&] { return p1->Table().ControlsReady() == 1 && p2->Table().ControlsReady() == 1; }, 10));
    Settle(0.1);
    EXPECT_EQ(banner(*p1), "Rure's turn");
    EXPECT_EQ(banner(*p2), "Your turn");
    EXPECT_FALSE(p1->Shown("ChosenSymbol 3")) << "the last turn's symbol is gone after the swap";
    EXPECT_FALSE(p2->Shown("MyChoiceFrame 3"));
}

} // namespace
} // namespace velkoda::testing
