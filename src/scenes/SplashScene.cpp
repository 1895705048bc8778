// The splash: the logo on the backdrop, gently pulsing, zooming out as the
// scene ends. It keeps the services object (tagged "SkoorBitObject") for
// the rest of the run: the version checker and the sign-in live there, so
// they start before the menu ever does.
#include "menu/VersionCheck.h"
#include "online/AnonymousSignIn.h"
#include "scenes/Scenes.h"
#include "scenes/UiKit.h"
#include "startup/SplashScreen.h"

namespace velkoda {

namespace {
std::shared_ptr<AnimatorController> LogoAnimation() {
    auto c = std::make_shared<AnimatorController>();
    c->entry = "Pulse";
    AnimationClip pulse{"Pulse", 1.6f, true, {}, {}};
    pulse.tracks.push_back({"",
                            AnimationTrack::Property::LocalScale,
                            {{0, {1, 1, 1}}, {0.8f, {1.04f, 1.04f, 1}}, {1.6f, {1, 1, 1}}}});
    AnimationClip zoom{"Zoom", 0.6f, false, {}, {}};
    zoom.tracks.push_back(
        {"", AnimationTrack::Property::LocalScale, {{0, {1, 1, 1}}, {0.6f, {1.35f, 1.35f, 1}}}});
    zoom.tracks.push_back({"", AnimationTrack::Property::UiAlpha, {{0, {}, {}, 1}, {0.6f, {}, {}, 0}}});
    c->states["Pulse"] = pulse;
    c->states["Zoom"] = zoom;
    c->transitions.push_back({"Pulse", "Zoom", {{"StartAnim", AnimatorCondition::Op::IsTrue, 0}}, false});
    c->boolDefaults["StartAnim"] = false;
    return c;
}
} // namespace

void BuildSplashScene(World& w, const GameContext& ctx) {
    ui::UiCamera(w);
    GameObject& backdrop = ui::FillBox(w, "Backdrop", nullptr);
    ui::AddImage(backdrop, "", ui::colors::kBackdrop);

    GameObject& logo = ui::Box(w, "Logo", nullptr, 0.5f, 0.42f, 0, 0, 480, 240);
    ui::AddImage(logo, "logo/logo.png");
    auto& anim = logo.AddComponent<Animator>();
    anim.controller = LogoAnimation();

    ui::Text(w, "Tagline", &ui::Box(w, "TaglineBox", nullptr, 0.5f, 0.62f, 0, 0, 480, 60),
             "Six dice. One table.", ui::kBodySize, false, ui::colors::kMuted);
    logo.AddComponent<AnnouncedText>().text = "Velkoda. Six dice. One table.";

    // The whole screen: a tap starts at once.
    GameObject& tap = ui::FillBox(w, "SplashTap", nullptr);
    auto& tapButton = tap.AddComponent<Button>();
    tap.AddComponent<ControlDescription>().label = "Start";

    // Kept for the whole run; the menu finds the version checker on it.
    GameObject& services = w.CreateObject("Services");
    services.SetTag("SkoorBitObject");
    auto& checker = services.AddComponent<VersionCheck>();
    checker.envelopePassword = ctx.settings.envelopePassword;
    checker.http = ctx.online.http;
    checker.reachability = ctx.online.reachability;
    checker.gameServerUrl = ctx.settings.gameServerUrl;
    checker.appVersion = ctx.appVersion;
    // The sign-in runs here too, long before a room can be entered.
    auto& signIn = services.AddComponent<AnonymousSignIn>();
    signIn.authService = ctx.online.auth;
    signIn.database = ctx.online.database;
    signIn.databaseUrl = ctx.settings.databaseUrl;

    auto& splash = w.CreateObject("Splash").AddComponent<SplashScreen>();
    splash.logoAnimation = &anim;
    splash.keptObject = &services;
    tapButton.AddListener([&splash] { splash.Skip(); });
    ui::UprightCover(w);
}

} // namespace velkoda
