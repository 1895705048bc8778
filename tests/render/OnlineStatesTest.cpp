// The online table in the window in each state a phone passes through, on
// phone screens from 9:16 to 9:21: the screenshots (kept in the render
// output folder) show every die bright on the cloth, none darkened by a card
// or panel laid over it.
#include "../table/DiceView.h"
#include "GameWindow.h"
#include "ImageCheck.h"
#include "OnlineTableWindow.h"
#include "common/CrossSceneRecord.h"
#include "online/OnlineTableController.h"
#include "platform/device/WindowDevice.h"
#include "platform/engine/World.h"
#include "protocol/RecordReaders.h"
#include "scenes/Scenes.h"
#include "table/OnlineSymbolDisplays.h"
#include "table/RecordedThrows.h"
#include "table/RecordingsChecksum.h"
#include "table/SymbolButtons.h"
#include "table/ThrowController.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace velkoda {
namespace {

using render::Picture;

std::shared_ptr<const RecordedThrows> GameRecordings() {
    std::string error;
    return RecordedThrows::LoadVerified(std::string(VELKODA_SOURCE_DIR) + "/data/recordings.bin",
                                        kRecordingsSha256, error);
}

struct Phone : render::OnlineTableWindow {
    int height;

    Phone(int player, int h) : OnlineTableWindow(player, h, GameRecordings()), height(h) {}
    ThrowController& Table() { return *world->FindObjectOfType<ThrowController>(); }
    OnlineTableController& Manager() { return *world->FindObjectOfType<OnlineTableController>(); }

    // Shoots the window and expects every die to show bright: a die under a
    // dark card is dimmed to a fraction of its ivory.
    void ShootAndLook(const std::string& state) {
        SCOPED_TRACE(state + " at 540x" + std::to_string(height));
        world->Frame();
        const std::string path = "online-" + state + "-" + std::to_string(height);
        const Picture p = render::Shoot(*device, path);
        ASSERT_GT(p.width, 0) << path;
        Camera* camera = Camera::Main(*world);
        ASSERT_NE(camera, nullptr);
        testing::Projector project{*world, *camera, camera->orthographic};
        const float k = static_cast<float>(p.width) / world->CanvasWidth();
        for (int i = 1; i <= 6; ++i) {
            GameObject* die = world->Find("Dice " + std::to_string(i));
            ASSERT_NE(die, nullptr);
            const Rect r = project.Around(testing::Corners(*die));
            render::Box box{static_cast<int>(r.x * k), static_cast<int>(r.y * k), static_cast<int>(r.w * k),
                            static_cast<int>(r.h * k)};
            const int bright =
                render::CountPixels(p, box, [](render::Rgb c) { return render::Brightness(c) > 150; });
            EXPECT_GT(bright, box.w * box.h / 5) << "Dice " << i << " in " << path << ": " << bright << " of "
                                                 << box.w * box.h << " pixels bright";
        }
    }
};

TEST(RenderOnline, EveryDieShowsBrightInEachStateOfTheTable) {
    for (int height : {960, 1170, 1260}) {
        for (int player : {1, 2}) {
            Phone p(player, height);
            ASSERT_TRUE(p.device);
            p.world->Advance(0.5, 0.1); // the matched notice and the first turn's banner
            p.ShootAndLook("start-p" + std::to_string(player));
        }
        Phone p(1, height);
        ASSERT_TRUE(p.device);
        ThrowController& table = p.Table();
        OnlineSymbolDisplays& displays = *p.Manager().symbolDisplays;
        p.world->Advance(3.0, 0.1);
        // A throw that passes the turn to the friend: this phone chooses.
        table.thrower = 2;
        table.throwNumber = 57;
        table.RequestThrow();
        p.world->Advance(6.6, 0.1); // played to its end; the turn has passed
        p.ShootAndLook("choose");
        p.Manager().symbolButtons->Press("2");
        p.Manager().ConfirmSymbol();
        p.ShootAndLook("ready");
        // The next turn is this phone's: it waits, then accepts the symbol.
        table.thrower = 1;
        table.RefreshTurnControls();
        displays.Show(0, 0);
        p.world->Advance(0.5, 0.1);
        p.ShootAndLook("wait");
        table.SetThrowOpen(1);
        displays.Show(1, 1);
        p.world->Advance(0.3, 0.1);
        p.ShootAndLook("accepted");
        p.world->Advance(2.0, 0.1);
        p.ShootAndLook("my-turn");
        table.ToggleTopView();
        p.ShootAndLook("top-view");
    }
}

} // namespace
} // namespace velkoda
