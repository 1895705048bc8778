// "DiceLearning": a learning table whose six scene dice are thrown as soon as
// the scene starts; a tap on the table throws them again.
#include "scenes/Scenes.h"
#include "scenes/TableSetup.h"

#include "platform/engine/Ui.h"
#include "table/ButtonHandlerForDiceLearning.h"

namespace velkoda {

using namespace scenes;

void BuildDiceLearningScene(World& w, const GameContext&) {
    TableParts parts = BuildTable(w);
    auto& controller = w.CreateObject("DiceLearningTable");
    auto& bh = controller.AddComponent<ButtonHandlerForDiceLearning>();
    bh.Dice = parts.dieTemplate; // kept as in every table; this one throws its scene dice
    bh.ScreenClickBtn = parts.screenClick;
    bh.ThrowPosition = parts.launch;
    bh.Cover = parts.cover;
    bh.SoundButton = parts.sound;
    for (std::size_t i = 0; i < 6; ++i) {
        auto& die = BuildDie(w, "LearningDice" + std::to_string(i + 1));
        die.GetTransform().SetPosition(parts.launch[i]->GetTransform().Position());
        bh.QuiltoDice[i] = &die;
    }
    ButtonHandlerForDiceLearning* h = &bh;
    parts.screenClick->AddListener([h] { h->ButtonClicked(); });
    parts.throwControl->AddListener([h] { h->ButtonClicked(); });
    parts.sound->onValueChanged.push_back([h](bool) { h->SoundButtonFunction(); });
    parts.topView->AddListener([h] { h->OrthoModeCamera(); });
}

} // namespace velkoda
