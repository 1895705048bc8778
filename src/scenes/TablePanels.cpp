#include "scenes/TablePanels.h"

#include "platform/engine/Scene3D.h"
#include "scenes/UiKit.h"
#include "settings/TableSettingsPanel.h"
#include "table/TableFraming.h"
#include "table/ThrowController.h"
#include "tutorial/TutorialGuide.h"

#include <algorithm>

namespace velkoda::scenes {

namespace {

constexpr int kThemes = 4; // as many as the bake draws
// Their names, in the bake's order.
const char* const kThemeNames[kThemes] = {"Green felt", "Wood", "Blue felt", "Slate"};

// The panel fades in over a quarter second on real time (the game stands
// while it is open) and snaps shut.
std::shared_ptr<AnimatorController> PanelMachine() {
    auto c = std::make_shared<AnimatorController>();
    c->entry = "Closed";
    AnimationClip closed{"Closed", 0, false, {}, {}};
    closed.tracks.push_back({"SettingsCard", AnimationTrack::Property::Active, {{0, {}, {}, 0}}});
    closed.tracks.push_back({"SettingsShade", AnimationTrack::Property::Active, {{0, {}, {}, 0}}});
    AnimationClip open{"Open", 0.25f, false, {}, {}};
    open.tracks.push_back({"SettingsCard", AnimationTrack::Property::Active, {{0, {}, {}, 1}}});
    open.tracks.push_back({"SettingsShade", AnimationTrack::Property::Active, {{0, {}, {}, 1}}});
    open.tracks.push_back(
        {"SettingsCard", AnimationTrack::Property::UiAlpha, {{0, {}, {}, 0}, {0.25f, {}, {}, 1}}});
    open.tracks.push_back(
        {"SettingsShade", AnimationTrack::Property::UiAlpha, {{0, {}, {}, 0}, {0.25f, {}, {}, 1}}});
    c->states["Closed"] = closed;
    c->states["Open"] = open;
    c->transitions.push_back(
        {"Closed", "Open", {{"SettingAnimationKey", AnimatorCondition::Op::Equals, 1}}, false});
    c->transitions.push_back(
        {"Open", "Closed", {{"SettingAnimationKey", AnimatorCondition::Op::Equals, 0}}, false});
    c->intDefaults["SettingAnimationKey"] = 0;
    return c;
}

// A hint: a card across the top that lets taps through to the table.
// The hint cards' lower edge, canvas units from the top.
constexpr float kHintBottom = 342;

GameObject& Hint(World& w, const std::string& name, GameObject* parent, const std::string& title,
                 const std::string& line1, const std::string& line2) {
    GameObject& card = ui::Card(w, name + "Card", parent, 0.5f, 0, 0, kHintBottom - 80, 492, 160);
    card.GetComponent<Image>()->raycastTarget = false;
    ui::Text(w, name + "Title", &ui::Box(w, name + "TitleBox", &card, 0.5f, 0, 0, 40, 460, 44), title,
             ui::kTitleSize * 0.8f, true, ui::colors::kPrimary);
    ui::Announce(card);
    ui::Text(w, name + "Line1", &ui::Box(w, name + "Line1Box", &card, 0.5f, 0, 0, 88, 460, 34), line1,
             ui::kBodySize * 0.85f);
    ui::Text(w, name + "Line2", &ui::Box(w, name + "Line2Box", &card, 0.5f, 0, 0, 124, 460, 30), line2,
             ui::kSmallSize, false, ui::colors::kMuted);
    return card;
}

} // namespace

TableSettingsPanel& AddSettingsPanel(World& w, GameObject& owner, bool withBack) {
    auto& tm = owner.AddComponent<TableSettingsPanel>();
    if (auto* throws = owner.GetComponent<ThrowController>()) throws->settingsPanel = &tm;
    for (int i = 0; i < kThemes; ++i) {
        tm.themePreviews.push_back("themes/theme" + std::to_string(i) + "_preview.png");
        tm.themeFloors.push_back("themes/theme" + std::to_string(i) + "_floor.png");
        tm.themeNames.push_back(kThemeNames[i]);
    }
    tm.floor = w.Find("Sheet"); // the cloth the dice land on

    TableSettingsPanel* t = &tm;

    GameObject& panel = ui::FillBox(w, "SettingsPanel", nullptr);
    auto& anim = panel.AddComponent<Animator>();
    anim.controller = PanelMachine();
    anim.unscaledTime = true;
    tm.panelAnimation = &anim;
    // While the panel is open the shade takes every tap outside it: nothing
    // is thrown or skipped on a standing table.
    GameObject& shade = ui::FillBox(w, "SettingsShade", &panel);
    ui::AddImage(shade, "", Color::Rgba(0, 0, 0, 90)).raycastTarget = true;
    shade.SetActive(false);
    GameObject& card = ui::Card(w, "SettingsCard", &panel, 0.5f, 0.5f, 0, 0, 480, 540);
    ui::Text(w, "SettingsTitle", &ui::Box(w, "SettingsTitleBox", &card, 0.5f, 0, 0, 56, 420, 50),
             "Table theme", ui::kTitleSize * 0.8f, true);
    ui::Announce(card, "Settings: the table's theme");
    GameObject& preview = ui::Box(w, "ThemePreview", &card, 0.5f, 0, 0, 210, 280, 200);
    tm.themePreview = &ui::AddImage(preview, "", {}, 18);
    tm.themeName = &ui::Text(w, "ThemeName", &ui::Box(w, "ThemeNameBox", &card, 0.5f, 0, 0, 340, 420, 44), "",
                             ui::kBodySize, true);
    ui::Announce(tm.themeName->Object(), {}, true);
    ui::IconButton(w, "PreviousTheme", &card, 0.5f, 0, -188, 210, ui::kIconButton, "icon_prev.png",
                   "Previous theme", [t] { t->PreviousTheme(); });
    ui::IconButton(w, "NextTheme", &card, 0.5f, 0, 188, 210, ui::kIconButton, "icon_next.png", "Next theme",
                   [t] { t->NextTheme(); });
    ui::MakeButton(w, "CloseSettings", &card, 0.5f, 1, 0, -70, 260, ui::kTouch, "Close", ui::Style::Secondary,
                   [t] { t->ClosePanel(); });
    card.SetActive(false); // closed until the panel's machine says otherwise

    // Above the shade: the toggle and the back control close the panel too.
    // The fixer lies under the settings control and makes it look held
    // while the toggle keeps the panel open.
    GameObject& fixer =
        ui::Box(w, "SettingBtnFixer", nullptr, 1, 0, -50, 134, ui::kIconButton + 20, ui::kIconButton + 20);
    ui::AddImage(fixer, "ui/circle.png", ui::colors::kPrimary);
    fixer.SetActive(false);
    tm.settingsControl = &fixer;
    ui::IconButton(w, "SettingsButton", nullptr, 1, 0, -50, 134, ui::kIconButton, "icon_settings.png",
                   "Settings", [t] { t->TogglePanel(); });
    if (withBack)
        ui::IconButton(w, "BackButton", nullptr, 0, 0, 50, 134, ui::kIconButton, "icon_back.png", "Back",
                       [t] { t->Back(); });
    return tm;
}

TutorialGuide& AddTutorialPanels(World& w, GameObject& owner) {
    auto* th = owner.GetComponent<TutorialGuide>();
    if (!th) th = &owner.AddComponent<TutorialGuide>();

    GameObject& t1 = ui::FillBox(w, "Tutorial1", nullptr);
    Hint(w, "Tutorial1", &t1, "Shake to throw", "Shake your phone to throw the dice.",
         "Can't shake? Tap the table instead.");

    // Step 2 brings its own touch control, over the table's throw control.
    GameObject& t2 = ui::FillBox(w, "Tutorial2", nullptr);
    Hint(w, "Tutorial2", &t2, "Touch to throw", "Now touch the glowing throw button.",
         "It throws all six dice.");
    GameObject& touch = ui::Box(w, "TouchControl", &t2, 0.5f, 1, 0, -90, 180, 180);
    ui::AddImage(touch, "ui/circle.png", Color::Rgba(242, 163, 58, 110)).raycastTarget = true;
    touch.AddComponent<ControlDescription>().label = "Throw the dice";
    TutorialGuide* h = th;
    touch.AddComponent<Button>().AddListener([h] { h->OnTouch(); });

    GameObject& t3 = ui::FillBox(w, "Tutorial3", nullptr);
    Hint(w, "Tutorial3", &t3, "Switch the view", "Tap the eye in the top corner.",
         "It shows the table from above, and back.");

    // The closing panel: a tap anywhere goes on to the menu at once.
    GameObject& t5 = ui::FillBox(w, "Tutorial5", nullptr);
    Hint(w, "Tutorial5", &t5, "Well done!", "You know the table now.", "Tap to go on to the menu");
    GameObject& onwards = ui::FillBox(w, "TutorialDoneTap", &t5);
    onwards.AddComponent<ControlDescription>().label = "On to the menu";
    onwards.AddComponent<Button>().AddListener([h] { h->FinishNow(); });

    // Beside the throw control, clear of the table.
    ui::MakeButton(w, "SkipTutorial", nullptr, 0, 1, 100, -90, 150, ui::kMinTouch, "Skip", ui::Style::Plain,
                   [h] { h->Skip(); });
    // The hint cards sit under the top bar: the camera frames the table
    // below them, so no hint covers a die.
    if (Camera* cam = Camera::Main(w))
        if (auto* bound = cam->GetComponent<TableFraming>())
            bound->topInset = std::max(bound->topInset, kHintBottom + 8);

    th->shakeHint = &t1;
    th->touchHint = &t2;
    th->viewHint = &t3;
    th->closingPanel = &t5;
    // Only the first hint shows from the first frame on (the guide says the same at its start).
    for (GameObject* later : {&t2, &t3, &t5})
        later->SetActive(false);
    return *th;
}

} // namespace velkoda::scenes
