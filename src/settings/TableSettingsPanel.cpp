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

    Device& device = GetWorld().GetDevice();
    // The tables opened from the menu are one step from it; the tutorial's
    // table belongs to the first start, which has no way back.
    const std::string& scene = GetWorld().ActiveSceneName();
    const bool fromMenu = scene == scene::kLocalTable || scene == scene::kOnlineTable;
    device.SetNavigationDepth(fromMenu ? 1 : 0, scene);
    device.KeepScreenOn(true);
}

void TableSettingsPanel::Update() {
    if (!GetWorld().GetInput().GetKeyDown(Key::Back)) return;
    if (GetWorld().GetDevice().CanQuit())
        GetWorld().Quit();
    else
        Back();
}

void TableSettingsPanel::OnDestroy() {
    GetWorld().GetDevice().KeepScreenOn(false);
}

int TableSettingsPanel::StepTheme(int position, int direction) const {
    const int n = static_cast<int>(themePreviews.size());
    if (direction == 1) return position <= 0 ? n - 1 : position - 1;
    return position < n - 1 ? position + 1 : 0;
}

void TableSettingsPanel::ShowTheme() {
    const auto i = static_cast<std::size_t>(theme_);
    if (themePreview && i < themePreviews.size()) themePreview->sprite = themePreviews[i];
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
}

void TableSettingsPanel::ClosePanel() {
    if (onlineTable == 0) GetWorld().SetTimeScale(1);
    if (panelAnimation) panelAnimation->SetInteger(kPanelKey, 0);
}

void TableSettingsPanel::Back() {
    if (panelAnimation && panelAnimation->GetInteger(kPanelKey) == 1) {
        panelAnimation->SetInteger(kPanelKey, 0);
        // A panel that paused the game must not leave the table standing once
        // it is gone: closing by back resumes, as the close control does. On
        // the online table only the toggle pauses, and this undoes that too.
        GetWorld().SetTimeScale(1);
        return;
    }
    const std::string& current = GetWorld().ActiveSceneName();
    if (current == scene::kOnlineTable) {
        // The online table's controller ends the room for both phones.
        for (auto& c : Object().Components())
            if (auto* room = dynamic_cast<OnlineRoomControl*>(c.get())) {
                room->CloseRoom();
                return;
            }
    } else if (current == scene::kLocalTable) {
        GetWorld().LoadScene(scene::kMenu);
    }
}

} // namespace velkoda
