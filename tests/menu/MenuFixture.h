#pragma once
// A phone on the main menu: a scene world with the in-memory database and a
// reachability report, the profile stored, and "MainScene" loaded.
#include "../support/MemoryDatabase.h"
#include "../support/SceneHarness.h"
#include "common/CrossSceneRecord.h"
#include "menu/MainMenu.h"

namespace velkoda::testing {

class Phone {
  public:
    Phone(MemoryDatabase& db, std::string profile, std::uint32_t seed = 1, bool online = true,
          int width = 540, int height = 960)
        : h(seed) {
        h.device = HeadlessDevice(width, height); // the world keeps pointing at it
        reach.reachable = online;
        h.context.online.database = &db;
        h.context.online.reachability = &reach;
        RegisterScenes(*h.world, h.context);
        db.Attach(*h.world);
        if (!profile.empty()) h.world->Prefs().SetString("ACInfo", profile);
    }
    void StartMenu() { h.Load("MainScene"); }
    // The scenes copy the context when registered: after changing it, register again.
    void ApplyContext() { RegisterScenes(*h.world, h.context); }
    MainMenu& Menu() { return *h.world->FindObjectOfType<MainMenu>(); }
    CrossSceneRecord& Container() { return *Menu().record; }
    Animator& Panel() { return *Menu().menuPanels; }
    // The code the create panel shows, without the blanks it is grouped by.
    std::string ShownCode() {
        std::string code = Menu().roomCodeText->text;
        std::erase(code, ' ');
        return code;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            h.world->Frame();
    }
    void Advance(double s) { h.world->Advance(s); }

    FixedReachability reach;
    SceneHarness h;
};

} // namespace velkoda::testing
