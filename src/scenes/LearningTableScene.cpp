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
    auto& throws = controller.AddComponent<LearningThrowController>();
    // The die template too, as in every table; this one throws its scene dice.
    ConnectTableParts(throws, parts);
    for (std::size_t i = 0; i < 6; ++i) {
        auto& die = BuildDie(w, "LearningDice" + std::to_string(i + 1));
        die.GetTransform().SetPosition(parts.launch[i]->GetTransform().Position());
        throws.sceneDice[i] = &die;
    }
    LearningThrowController* h = &throws;
    parts.screenClick->AddListener([h] { h->RequestThrow(); });
    parts.throwControl->AddListener([h] { h->RequestThrow(); });
    parts.sound->onValueChanged.push_back([h](bool) { h->ApplySoundToggle(); });
    parts.topView->AddListener([h] { h->ToggleTopView(); });
    ui::UprightCover(w);
}

} // namespace velkoda
