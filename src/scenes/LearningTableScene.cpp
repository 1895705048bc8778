// "DiceLearning": a learning table whose six scene dice are thrown as soon as
// the scene starts; a tap on the table throws them again.
#include "scenes/Scenes.h"
#include "scenes/TableSetup.h"
#include "scenes/UiKit.h"

#include "platform/engine/Ui.h"
#include "table/LearningThrowController.h"

namespace velkoda {

using namespace scenes;

void BuildLearningTableScene(World& w, const GameContext&) {
    TableParts parts = BuildTable(w);
    auto& controller = w.CreateObject("DiceLearningTable");
    auto& bh = controller.AddComponent<LearningThrowController>();
    bh.dieTemplate = parts.dieTemplate; // kept as in every table; this one throws its scene dice
    bh.tableTapControl = parts.screenClick;
    bh.launchPoints = parts.launch;
    bh.cover = parts.cover;
    bh.soundToggle = parts.sound;
    for (std::size_t i = 0; i < 6; ++i) {
        auto& die = BuildDie(w, "LearningDice" + std::to_string(i + 1));
        die.GetTransform().SetPosition(parts.launch[i]->GetTransform().Position());
        bh.sceneDice[i] = &die;
    }
    LearningThrowController* h = &bh;
    parts.screenClick->AddListener([h] { h->RequestThrow(); });
    parts.throwControl->AddListener([h] { h->RequestThrow(); });
    parts.sound->onValueChanged.push_back([h](bool) { h->ApplySoundToggle(); });
    parts.topView->AddListener([h] { h->ToggleTopView(); });
    ui::UprightCover(w);
}

} // namespace velkoda
