#pragma once
// The table's theme and settings panel: steps through the table themes both
// ways (preview picture and floor material) and remembers the choice under
// "mypos"; opens and closes the slide-in settings panel, pausing the game
// while it is open; the back control closes the panel or leaves the table;
// the phone's back key on a table quits the app (where an app cannot quit,
// a browser tab, it does what the back control does, and answers the leave
// question with "stay"). The table keeps the screen on while it is shown, and
// tells the back navigation its step (the panel and the question one more).
#include "platform/engine/Animator.h"
#include "platform/engine/Ui.h"
#include "platform/engine/World.h"

#include <string>
#include <vector>

namespace velkoda {

class OnlineRoomControl;

class TableSettingsPanel : public Behaviour<TableSettingsPanel> {
  public:
    Image* themePreview = nullptr;
    std::vector<std::string> themePreviews; // one preview picture per theme
    std::vector<std::string> themeFloors;   // one floor material per theme, same order
    std::vector<std::string> themeNames;    // what each theme is called on the panel, same order
    Label* themeName = nullptr;
    GameObject* floor = nullptr;
    Animator* panelAnimation = nullptr; // "SettingAnimationKey": 1 open, 0 closed
    GameObject* settingsControl = nullptr;

  private:
    int theme_ = 0;

  public:
    // 0 on the local table; the throw controller sets 1 on the online table,
    // where the open and close controls leave the game running.
    int onlineTable = 0;

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void PreviousTheme();
    void NextTheme();
    void TogglePanel();
    void OpenPanel();
    void ClosePanel();
    void Back();

    int Theme() const { return theme_; }
    void OnCloned(const CloneMap& m) override;

  private:
    // The theme after `position` in direction 1 = previous, 0 = next.
    int StepTheme(int position, int direction) const;
    OnlineRoomControl* Room() const; // the online table's, on its own object
    void ShowTheme();
    void BackKey();
    void ReportScreen();
};

} // namespace velkoda
