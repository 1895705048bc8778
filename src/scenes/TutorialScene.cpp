// "Tutorial": the table the guided tutorial runs on. The throw controller,
// shake detection and the tutorial controller share one object, which is how
// they find each other.
#include "common/SceneNames.h"
#include "scenes/Scenes.h"
#include "scenes/TablePanels.h"
#include "scenes/TableSetup.h"
#include "scenes/UiKit.h"

#include "common/CrossSceneRecord.h"
#include "platform/engine/Ui.h"
#include "table/ThrowController.h"
#include "tutorial/TutorialGuide.h"

namespace velkoda {

using namespace scenes;

void BuildTutorialScene(World& w, const GameContext&) {
    // On the very first start the tutorial comes before the menu ever ran:
    // the scene brings its own local-play container (a survivor from the
    // menu, being older, is found first).
    auto& record = w.CreateObject("ObjectContainer");
    record.SetTag("ObjectContainer");
    record.AddComponent<CrossSceneRecord>().mode = mode::kLocal;

    TableParts parts = BuildTable(w);
    auto& controller = w.CreateObject("TutorialHandler");
    auto& guide = controller.AddComponent<TutorialGuide>();
    AddTableController(w, controller, parts);
    // A tap that throws tells the guide first (it looks at whether it will throw).
    for (Button* tap : {parts.screenClick, parts.throwControl})
        tap->onClick.insert(tap->onClick.begin(), [&guide] { guide.OnTapThrow(); });
    AddTutorialPanels(w, controller);
    AddSettingsPanel(w, controller, false);
    parts.title->text = "The tutorial's table.";
    ui::UprightCover(w);
}

} // namespace velkoda
