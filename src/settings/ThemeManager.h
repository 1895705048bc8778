#pragma once
// The table's theme and settings panel: steps through the table themes both
// ways (preview picture and floor material) and remembers the choice under
// "mypos"; opens and closes the slide-in settings panel, pausing the game
// while it is open; the back control closes the panel or leaves the table;
// the phone's back key on a table quits the app.
#include "platform/engine/Animator.h"
#include "platform/engine/Ui.h"
#include "platform/engine/World.h"

#include <string>
#include <vector>

namespace velkoda {

class ThemeManager : public Behaviour<ThemeManager> {
  public:
    Image* ThemeImgPosition = nullptr;
    std::vector<std::string> ThemeImages;   // one preview picture per theme
    std::vector<std::string> ThemeMaterial; // one floor material per theme, same order
    GameObject* Floor = nullptr;
    Animator* SettingAnimation = nullptr; // "SettingAnimationKey": 1 open, 0 closed
    GameObject* SettingBtnFixer = nullptr;

  private:
    int myPos = 0;

  public:
    // 0 on the local table; the throw controller sets 1 on the online table,
    // where the open and close controls leave the game running.
    int OnlineOrOffline = 0;

    void Start() override;
    void Update() override;

    void PreviousImgBtn();
    void NextImgBtn();
    void SettingToggleSwitch();
    void SettingOpen();
    void SettingClose();
    void BackButton();

    int Selected() const { return myPos; }
    void OnCloned(const CloneMap& m) override;

  private:
    // The theme after `position` in direction 1 = previous, 0 = next.
    int State(int position, int direction) const;
    void ShowTheme();
};

} // namespace velkoda
