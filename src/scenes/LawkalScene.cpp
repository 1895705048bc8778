// "Lawkal": the local table. Six dice from the template on every accepted
// tap or shake.
#include "scenes/TableScenes.h"
#include "scenes/TableSetup.h"

#include "platform/engine/Ui.h"
#include "table/ButtonHandler.h"
#include "table/ButtonTransparencyOption.h"
#include "table/ShowResult.h"
#include "table/shakeDetection.h"

namespace velkoda::scenes {

namespace {

// The result panel: six images, each in its own slot, hidden until shown.
void AddResultPanel(World& w, GameObject& owner) {
    auto& result = owner.AddComponent<ShowResult>();
    auto& panel = w.CreateObject("ResultPanel");
    panel.AddComponent<UiRect>().Place(0.5f, 0, 0, 60, 480, 80);
    for (int i = 0; i < 6; ++i) {
        auto& slot = w.CreateObject("ResultSlot" + std::to_string(i + 1), &panel);
        // Slot centres run from 40 to 440 in steps of 80, which spreads six evenly over the
        // panel's 480; at 70 wide they leave 10 between neighbours.
        slot.AddComponent<UiRect>().Place(0, 0.5f, 40 + 80.0f * static_cast<float>(i), 0, 70, 70);
        slot.SetActive(false);
        auto& image = w.CreateObject("ResultImage" + std::to_string(i + 1), &slot);
        image.AddComponent<UiRect>().Fill();
        result.ImageShownOnDice[static_cast<std::size_t>(i)] = &image.AddComponent<Image>();
        // Index 0 gets picture 1: the array counts from 0, the file names from 1.
        result.AllDiceFaceSprite[static_cast<std::size_t>(i)] = "symbols/" + std::to_string(i + 1) + ".png";
    }
}

} // namespace

// Puts the throw handler, the shake detection and the throw button's press handling on the owner,
// then connects the table's controls to them. The table tap and the throw button both end in
// ButtonClicked.
ButtonHandler& AddTableController(World& w, GameObject& owner, const TableParts& parts) {
    auto& bh = owner.AddComponent<ButtonHandler>();
    bh.Dice = parts.dieTemplate;
    bh.ScreenClickBtn = parts.screenClick;
    bh.ThrowPosition = parts.launch;
    bh.Cover = parts.cover;
    bh.SoundButton = parts.sound;
    owner.AddComponent<shakeDetection>();

    auto& press = owner.AddComponent<ButtonTransparencyOption>();
    press.ParentObject = &parts.throwControl->Object();

    // The listeners outlive this call, so they copy these component pointers and hold nothing of
    // parts, which is a local in BuildLawkal. The components must stay alive as long as the
    // controls can fire.
    ButtonHandler* h = &bh;
    ButtonTransparencyOption* p = &press;
    parts.screenClick->AddListener([h] { h->ButtonClicked(); });
    parts.throwControl->AddListener([h] { h->ButtonClicked(); });
    parts.throwControl->onPointerDown.push_back([p] { p->PointerDown(); });
    parts.throwControl->onPointerUp.push_back([p] { p->PointerUP(); });
    parts.sound->onValueChanged.push_back([h](bool) { h->SoundButtonFunction(); });
    parts.topView->AddListener([h] { h->OrthoModeCamera(); });
    (void)w;
    return bh;
}

// BuildTable comes first because the controller copies the pointers it returns. The controller and
// the result component share the "GameManager" object.
void BuildLawkal(World& w) {
    TableParts parts = BuildTable(w);
    auto& controller = w.CreateObject("GameManager");
    AddTableController(w, controller, parts);
    AddResultPanel(w, controller);
}

void RegisterTableScenes(World& w) {
    w.RegisterScene("Lawkal", BuildLawkal);
    w.RegisterScene("Tutorial", BuildTutorial);
    w.RegisterScene("DiceLearning", BuildDiceLearning);
}

} // namespace velkoda::scenes
