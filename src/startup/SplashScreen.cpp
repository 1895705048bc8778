#include "startup/SplashScreen.h"
#include "common/SceneNames.h"

#include "platform/engine/Files.h"
#include "platform/engine/Log.h"
#include "startup/MarkerFiles.h"

namespace velkoda {

void SplashScreen::Awake() {
    Log::SetEnabled(false);
}

void SplashScreen::Start() {
    CheckWiring("SplashScreen", {{"logoAnimation", logoAnimation}, {"keptObject", keptObject}});
    if (keptObject) GetWorld().DontDestroyOnLoad(*keptObject);
    Log::SetEnabled(false);
    GetWorld().Prefs().SetInt(keys::kStartPack, 2);
    GetWorld().SetNavigationStep(0, scene::kSplash);
    StartRoutine(RouteAfterSplash());
}

void SplashScreen::Update() {
    const Input& in = GetWorld().GetInput();
    if (in.GetKeyDown(Key::Enter) || in.GetKeyDown(Key::Space)) Skip();
}

void SplashScreen::Skip() {
    Route();
}

Routine SplashScreen::RouteAfterSplash() {
    co_await WaitSeconds(5);
    if (logoAnimation) logoAnimation->SetBool("StartAnim", true);
    co_await WaitSeconds(0.6);
    Route();
}

void SplashScreen::Route() {
    if (routed_) return; // a tap and the end of the wait are one way out
    routed_ = true;
    // Only the profile marker routes here; the tutorial marker is not looked at.
    GetWorld().LoadScene(FileExists(GetWorld().DataPath(kProfileMarker)) ? scene::kMenu : scene::kProfile);
}

} // namespace velkoda
