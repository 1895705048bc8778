#include "startup/LogoBlinking.h"

#include "platform/engine/Files.h"
#include "platform/engine/Log.h"
#include "startup/MarkerFiles.h"

namespace velkoda {

void LogoBlinking::Awake() {
    Log::SetEnabled(false);
}

void LogoBlinking::Start() {
    if (NonDestroyObject) GetWorld().DontDestroyOnLoad(*NonDestroyObject);
    Log::SetEnabled(false);
    GetWorld().Prefs().SetInt(keys::kStartPack, 2);
    StartRoutine(Timer());
}

Routine LogoBlinking::Timer() {
    co_await WaitSeconds(5);
    if (LogoZoomAnim) LogoZoomAnim->SetBool("StartAnim", true);
    co_await WaitSeconds(0.6);
    // Only the profile marker routes here; the tutorial marker is not looked at.
    GetWorld().LoadScene(FileExists(GetWorld().DataPath(kProfileMarker)) ? "MainScene" : "Account");
}

} // namespace velkoda
