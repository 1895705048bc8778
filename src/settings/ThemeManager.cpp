#include "settings/ThemeManager.h"

#include "platform/engine/Scene3D.h"
#include "settings/OnlineRoomControl.h"
#include "startup/MarkerFiles.h"

namespace velkoda {

namespace {
constexpr const char* kPanelKey = "SettingAnimationKey";
}

void ThemeManager::OnCloned(const CloneMap& m) {
    ThemeImgPosition = m.MapComponent(ThemeImgPosition);
    Floor = m.Map(Floor);
    SettingAnimation = m.MapComponent(SettingAnimation);
    SettingBtnFixer = m.Map(SettingBtnFixer);
}

void ThemeManager::Start() {
    myPos = GetWorld().Prefs().GetInt(keys::kMyPos, 0);
    // A stored theme that no longer exists (fewer themes in a newer build, an
    // edited store) would index past the lists: start from the first theme.
    if (myPos < 0 || myPos >= static_cast<int>(ThemeImages.size())) myPos = 0;
    ShowTheme();
}

void ThemeManager::Update() {
    if (GetWorld().GetInput().GetKeyDown(Key::Back)) GetWorld().Quit();
}

int ThemeManager::State(int position, int direction) const {
    const int n = static_cast<int>(ThemeImages.size());
    if (direction == 1) return position <= 0 ? n - 1 : position - 1;
    return position < n - 1 ? position + 1 : 0;
}

void ThemeManager::ShowTheme() {
    const auto i = static_cast<std::size_t>(myPos);
    if (ThemeImgPosition && i < ThemeImages.size()) ThemeImgPosition->sprite = ThemeImages[i];
    if (Floor && i < ThemeMaterial.size())
        if (auto* r = Floor->GetComponent<MeshRenderer>()) r->material = ThemeMaterial[i];
}

void ThemeManager::PreviousImgBtn() {
    if (ThemeImages.empty()) return;
    myPos = State(myPos, 1);
    ShowTheme();
    GetWorld().Prefs().SetInt(keys::kMyPos, myPos);
}

void ThemeManager::NextImgBtn() {
    if (ThemeImages.empty()) return;
    myPos = State(myPos, 0);
    ShowTheme();
    GetWorld().Prefs().SetInt(keys::kMyPos, myPos);
}

void ThemeManager::SettingToggleSwitch() {
    if (!SettingAnimation) return;
    SettingAnimation->Object().SetActive(true);
    int next;
    // The toggle pauses on both tables, whatever OnlineOrOffline says.
    if (SettingAnimation->GetInteger(kPanelKey) != 0) {
        GetWorld().SetTimeScale(1);
        next = 0;
    } else {
        GetWorld().SetTimeScale(0);
        next = 1;
    }
    SettingAnimation->SetInteger(kPanelKey, next);
    if (SettingBtnFixer) SettingBtnFixer->SetActive(next == 1);
}

void ThemeManager::SettingOpen() {
    if (OnlineOrOffline == 0) GetWorld().SetTimeScale(0);
    if (SettingAnimation) SettingAnimation->SetInteger(kPanelKey, 1);
}

void ThemeManager::SettingClose() {
    if (OnlineOrOffline == 0) GetWorld().SetTimeScale(1);
    if (SettingAnimation) SettingAnimation->SetInteger(kPanelKey, 0);
}

void ThemeManager::BackButton() {
    if (SettingAnimation && SettingAnimation->GetInteger(kPanelKey) == 1) {
        SettingAnimation->SetInteger(kPanelKey, 0);
        // A panel that paused the game must not leave the table standing once
        // it is gone: closing by back resumes, as the close control does. On
        // the online table only the toggle pauses, and this undoes that too.
        GetWorld().SetTimeScale(1);
        return;
    }
    const std::string& scene = GetWorld().ActiveSceneName();
    if (scene == "Anline") {
        // The online table's controller ends the room for both phones.
        for (auto& c : Object().Components())
            if (auto* room = dynamic_cast<OnlineRoomControl*>(c.get())) {
                room->DelRoom();
                return;
            }
    } else if (scene == "Lawkal") {
        GetWorld().LoadScene("MainScene");
    }
}

} // namespace velkoda
