#include "settings/TableSettingsPanel.h"
#include "common/SceneNames.h"

#include "platform/engine/Scene3D.h"
#include "settings/OnlineRoomControl.h"
#include "startup/MarkerFiles.h"

namespace velkoda {

namespace {
constexpr const char* kPanelKey = "SettingAnimationKey";
}

void TableSettingsPanel::OnCloned(const CloneMap& m) {
    themePreview = m.MapComponent(themePreview);
    themeName = m.MapComponent(themeName);
    floor = m.Map(floor);
    panelAnimation = m.MapComponent(panelAnimation);
    settingsControl = m.Map(settingsControl);
}

void TableSettingsPanel::Start() {
    CheckWiring("TableSettingsPanel", {{"themePreview", themePreview},
                                       {"floor", floor},
                                       {"panelAnimation", panelAnimation},
                                       {"settingsControl", settingsControl}});
    theme_ = GetWorld().Prefs().GetInt(keys::kMyPos, 0);
    // A stored theme that no longer exists (fewer themes in a newer build, an
    // edited store) would index past the lists: start from the first theme.
    if (theme_ < 0 || theme_ >= static_cast<int>(themePreviews.size())) theme_ = 0;
    ShowTheme();
    ReportScreen();
    GetWorld().GetDevice().KeepScreenOn(true);
}

void TableSettingsPanel::Update() {
    if (GetWorld().GetInput().GetKeyDown(Key::Back)) BackKey();
    ReportScreen();
}

void TableSettingsPanel::BackKey() {
    OnlineRoomControl* room = Room();
    if (!GetWorld().GetDevice().CanQuit()) {
        // A browser's back is a step back: it answers the leave question
        // with "stay", as it closes a panel, and is otherwise the back control.
        if (room && room->AskingToLeave())
            room->StayAtTable();
        else
            Back();
        return;
    }
    // A room with a friend in it is not closed by one key press: the leave
    // question comes first, and the key asked again quits as before.
    if (room && room->AskBeforeLeaving()) return;
    GetWorld().Quit();
}

// The tables opened from the menu are one step of the back navigation from
// it, the tutorial's table (the first start's, with no way back) none; the
// open settings panel and the leave question one more each.
void TableSettingsPanel::ReportScreen() {
    const std::string& scene = GetWorld().ActiveSceneName();
    int depth = scene == scene::kLocalTable || scene == scene::kOnlineTable ? 1 : 0;
    std::string screen = scene;
    if (panelAnimation && panelAnimation->GetInteger(kPanelKey) == 1) {
        ++depth;
        screen = "SettingsPanel";
    }
    if (OnlineRoomControl* room = Room(); room && room->AskingToLeave()) {
        ++depth;
        screen = "LeaveQuestion";
    }
    GetWorld().SetNavigationStep(depth, screen);
}

void TableSettingsPanel::OnDestroy() {
    GetWorld().GetDevice().KeepScreenOn(false);
}

OnlineRoomControl* TableSettingsPanel::Room() const {
    if (GetWorld().ActiveSceneName() != scene::kOnlineTable) return nullptr;
    for (auto& c : Object().Components())
        if (auto* room = dynamic_cast<OnlineRoomControl*>(c.get())) return room;
    return nullptr;
}

int TableSettingsPanel::StepTheme(int position, int direction) const {
    const int n = static_cast<int>(themePreviews.size());
    if (direction == 1) return position <= 0 ? n - 1 : position - 1;
    return position < n - 1 ? position + 1 : 0;
}

void TableSettingsPanel::ShowTheme() {
    const auto i = static_cast<std::size_t>(theme_);
    if (themePreview && i < themePreviews.size()) themePreview->sprite = themePreviews[i];
    if (themeName && i < themeNames.size()) themeName->text = themeNames[i];
    if (floor && i < themeFloors.size())
        if (auto* r = floor->GetComponent<MeshRenderer>()) r->material = themeFloors[i];
}

void TableSettingsPanel::PreviousTheme() {
    if (themePreviews.empty()) return;
    theme_ = StepTheme(theme_, 1);
    ShowTheme();
    GetWorld().Prefs().SetInt(keys::kMyPos, theme_);
}

void TableSettingsPanel::NextTheme() {
    if (themePreviews.empty()) return;
    theme_ = StepTheme(theme_, 0);
    ShowTheme();
    GetWorld().Prefs().SetInt(keys::kMyPos, theme_);
}

void TableSettingsPanel::TogglePanel() {
    if (!panelAnimation) return;
    panelAnimation->Object().SetActive(true);
    int next;
    // The toggle pauses on both tables, whatever onlineTable says.
    if (panelAnimation->GetInteger(kPanelKey) != 0) {
        GetWorld().SetTimeScale(1);
        next = 0;
    } else {
        GetWorld().SetTimeScale(0);
        next = 1;
    }
    panelAnimation->SetInteger(kPanelKey, next);
    SetActive(settingsControl, next == 1);
}

void TableSettingsPanel::OpenPanel() {
    if (onlineTable == 0) GetWorld().SetTimeScale(0);
    if (panelAnimation) panelAnimation->SetInteger(kPanelKey, 1);
    SetActive(settingsControl, true);
}

void TableSettingsPanel::ClosePanel() {
    if (onlineTable == 0) GetWorld().SetTimeScale(1);
    if (panelAnimation) panelAnimation->SetInteger(kPanelKey, 0);
    SetActive(settingsControl, false); // the settings control looks held only while the panel is open
}

void TableSettingsPanel::Back() {
    if (panelAnimation && panelAnimation->GetInteger(kPanelKey) == 1) {
        panelAnimation->SetInteger(kPanelKey, 0);
        SetActive(settingsControl, false);
        // A panel that paused the game must not leave the table standing once
        // it is gone: closing by back resumes, as the close control does. On
        // the online table only the toggle pauses, and this undoes that too.
        GetWorld().SetTimeScale(1);
        return;
    }
    const std::string& current = GetWorld().ActiveSceneName();
    if (current == scene::kOnlineTable) {
        // The online table's controller ends the room for both phones, once
        // the player has said so.
        if (OnlineRoomControl* room = Room()) room->CloseRoom();
    } else if (current == scene::kLocalTable) {
        GetWorld().LoadScene(scene::kMenu);
    }
}

} // namespace velkoda
