// "Lawkal": the local table. Six dice from the template on every accepted
// tap or shake.
#include "scenes/Scenes.h"
#include "scenes/TablePanels.h"
#include "scenes/TableSetup.h"
#include "scenes/UiKit.h"

#include "platform/engine/Ui.h"
#include "table/ResultPanel.h"
#include "table/ThrowController.h"

namespace velkoda {

using namespace scenes;

namespace {

// The result panel: six images, each in its own slot, hidden until shown.
void AddResultPanel(World& w, GameObject& owner) {
    auto& result = owner.AddComponent<ResultPanel>();
    auto& panel = w.CreateObject("ResultPanel");
    panel.AddComponent<UiRect>().Place(0.5f, 0, 0, 60, 480, 80);
    for (int i = 0; i < 6; ++i) {
        auto& slot = w.CreateObject("ResultSlot" + std::to_string(i + 1), &panel);
        slot.AddComponent<UiRect>().Place(0, 0.5f, 40 + 80.0f * static_cast<float>(i), 0, 70, 70);
        slot.SetActive(false);
        auto& image = w.CreateObject("ResultImage" + std::to_string(i + 1), &slot);
        image.AddComponent<UiRect>().Fill();
        result.resultImages[static_cast<std::size_t>(i)] = &image.AddComponent<Image>();
        result.facePictures[static_cast<std::size_t>(i)] = "symbols/symbol" + std::to_string(i + 1) + ".png";
    }
}

} // namespace

void BuildLocalTableScene(World& w, const GameContext&) {
    TableParts parts = BuildTable(w);
    auto& controller = w.CreateObject("GameManager");
    AddTableController(w, controller, parts);
    AddResultPanel(w, controller);
    AddSettingsPanel(w, controller, true);
    ui::UprightCover(w);
}

} // namespace velkoda
