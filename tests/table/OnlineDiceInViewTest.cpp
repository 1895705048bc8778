// The online table's dice in full view: the six dice standing ready when the
// room starts, and the last pose of every recorded throw, are on the cloth
// and under none of the table's cards, panels and controls in any state a
// phone passes through (the matched notice, the turn banner, the symbol
// choice, the wait for it, the accepted symbol with its highlight, the
// chooser's frame, the opponent's turn with its red screen), in the
// perspective view and in the top view, from 9:16 to 9:21. The recordings
// are the game's own file, so the check holds whatever throws it holds.
#include "../support/OnlineSeat.h"
#include "DiceView.h"
#include "TableFixture.h"

#include "common/CrossSceneRecord.h"
#include "online/OnlineTableController.h"
#include "protocol/RecordReaders.h"
#include "table/OnlineSymbolDisplays.h"
#include "table/RecordedThrows.h"
#include "table/RecordingsChecksum.h"
#include "table/SymbolButtons.h"
#include "table/ThrowController.h"

using namespace velkoda;
using velkoda::testing::DiceView;
using velkoda::testing::TableWorld;

namespace {

using SignedIn = velkoda::testing::SignedInStub;

std::shared_ptr<const RecordedThrows> GameRecordings() {
    static const auto recordings = [] {
        std::string error;
        auto r = RecordedThrows::LoadVerified(std::string(VELKODA_SOURCE_DIR) + "/data/recordings.bin",
                                              kRecordingsSha256, error);
        EXPECT_TRUE(r) << error;
        return r;
    }();
    return recordings;
}

// One phone on the online table, in a room the in-memory database holds.
struct OnlinePhone {
    velkoda::testing::MemoryDatabase db;
    SignedIn auth;
    TableWorld t;
    ThrowController* table = nullptr;
    OnlineTableController* manager = nullptr;
    Camera* camera = nullptr;

    OnlinePhone(int player, int height) : t(17, 540, height) {
        t.context.online.database = &db;
        t.context.online.auth = &auth;
        t.context.recordings = GameRecordings();
        RegisterScenes(t.world, t.context); // the scenes keep a copy of the context
        db.Attach(t.world);
        velkoda::testing::SeatAtOnlineTable(t.world, db, player);
        t.Load("Anline");
        table = t.world.FindObjectOfType<ThrowController>();
        manager = t.world.FindObjectOfType<OnlineTableController>();
        camera = Camera::Main(t.world);
    }
    bool Ready() const { return table && manager && camera && manager->symbolDisplays; }
    void Check(DiceView& view, const std::string& when) { view.Check(t.world, *camera, t.Dice(), when); }
};

// The room starts: the matched notice and the first turn's banner over the
// waiting thrower's or the choosing player's controls.
TEST(DiceInView, TheOnlineTablesStartingDiceAreInViewForBothPlayers) {
    for (int height : {960, 1170, 1260})
        for (int player : {1, 2}) {
            SCOPED_TRACE("player " + std::to_string(player) + " at 540x" + std::to_string(height));
            OnlinePhone p(player, height);
            ASSERT_TRUE(p.Ready());
            DiceView view;
            for (double at : {0.4, 1.2, 3.0}) {
                p.t.Tick(static_cast<int>(at * 60) - static_cast<int>(p.t.world.Time().Seconds() * 60));
                p.Check(view, "at " + std::to_string(at) + " s");
            }
            EXPECT_TRUE(p.t.world.Find("MatchMaking")) << "the notice was checked while shown";
            EXPECT_EQ(view.Faults(), 0) << "first: " << view.First();
        }
}

// Every recorded throw, played to its end, then every state of a turn on the
// dice where they lie.
TEST(DiceInView, EveryRecordedThrowEndsInViewInEveryStateOfTheOnlineTable) {
    auto recordings = GameRecordings();
    ASSERT_TRUE(recordings);
    for (int height : {960, 1170, 1260}) {
        SCOPED_TRACE("540x" + std::to_string(height));
        OnlinePhone p(1, height);
        ASSERT_TRUE(p.Ready());
        ThrowController& table = *p.table;
        OnlineSymbolDisplays& displays = *p.manager->symbolDisplays;
        const int me = table.myPlayer, friendly = 3 - me;
        p.t.Tick(200); // the matched notice has gone
        DiceView view;
        for (std::size_t k = 0; k < recordings->throws.size(); ++k) {
            const std::string of = "of throw " + std::to_string(k);
            const int symbol = static_cast<int>(k % 6);
            // The throw record: the turn passes, and the number selects the
            // recording (values from 100 play recording value - 100).
            table.thrower = k % 2 ? me : friendly;
            table.throwNumber = static_cast<int>(k < 51 ? k + 100 : k);
            table.RequestThrow();
            const double start = p.t.world.Time().Seconds();
            while (p.t.world.Time().Seconds() - start < std::max(6.1, recordings->Duration(k) + 0.1) ||
                   table.ControlsReady() != 1)
                p.t.Tick(6);
            const Vec3 last = recordings->Sample(k, 0, recordings->Duration(k)).position;
            ASSERT_LT((p.t.Dice()[0]->GetTransform().Position() - last).Magnitude(), 1e-3f)
                << "the throw played to its end, " << of;
            p.t.Tick(30); // the turn banner is up
            p.Check(view, of + " as the turn starts");
            // The thrower waits for the symbol, then accepts it: the large
            // highlight, then the display beside it.
            table.thrower = me;
            table.RefreshTurnControls();
            displays.Show(0, 0);
            p.t.Tick(2);
            p.Check(view, of + ", the thrower waiting");
            table.SetThrowOpen(1);
            displays.Show(1, symbol);
            p.t.Tick(2);
            p.Check(view, of + ", the symbol accepted");
            p.t.Tick(70);
            p.Check(view, of + ", the symbol shown");
            // The chooser picks (a tap on the table shows the red screen)
            // and confirms.
            table.thrower = friendly;
            table.RefreshTurnControls();
            displays.Show(2, 0);
            table.ShowOpponentTurnScreen();
            p.t.Tick(30);
            p.Check(view, of + ", the chooser picking");
            p.manager->symbolButtons->Press(std::to_string(symbol + 1));
            p.manager->ConfirmSymbol();
            p.t.Tick(2);
            p.Check(view, of + ", the chooser ready");
        }
        EXPECT_EQ(p.t.world.ActiveSceneName(), "Anline");
        EXPECT_EQ(view.Faults(), 0) << "first: " << view.First();
    }
}

} // namespace
