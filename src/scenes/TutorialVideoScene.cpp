// "OnlineVideo Tutorial": the tutorial clip full-screen in landscape. The
// video object with its manager stays outside the screen container, which
// is hidden while the phone is upright: the manager must keep running then.
// On the screen: a tap area (shows play/pause), the dimming overlay, play and
// pause in the middle, the seek slider along the bottom and home top-left.
// Beside it, hidden unless the clip cannot be played: a notice with the way
// back to the menu.
#include "platform/video/VideoPlayer.h"
#include "scenes/Scenes.h"
#include "scenes/UiKit.h"
#include "tutorial/SeekSliderGrip.h"
#include "tutorial/TutorialVideoScreen.h"

namespace velkoda {

const char* const kTutorialClip = "/video/tutorial.mp4";

void BuildTutorialVideoScene(World& w, const GameContext& context) {
    ui::UiCamera(w, Color::Rgba(0, 0, 0));

    GameObject& video = w.CreateObject("VideoPlayer");
    auto& player = video.AddComponent<VideoPlayer>();
    player.url = context.assetDir + kTutorialClip;
    player.playOnEnable = true; // the clip runs as soon as the phone is turned
    auto& manager = video.AddComponent<TutorialVideoScreen>();

    GameObject& screen = ui::FillBox(w, "VideoScreen", nullptr);
    ui::Announce(screen, "How to play: the clip");
    GameObject& tap = ui::FillBox(w, "VideoTap", &screen);
    tap.AddComponent<Button>().AddListener([&manager] { manager.ShowControls(); });
    tap.AddComponent<ControlDescription>().label = "Show the controls";

    GameObject& overlay = ui::FillBox(w, "Overlay", &screen);
    ui::AddImage(overlay, "", Color::Rgba(0, 0, 0, 110));
    Button& play = ui::IconButton(w, "PlayBtn", &screen, 0.5f, 0.5f, 0, 0, 120, "icon_play.png", "Play",
                                  [&manager] { manager.Play(); });
    Button& pause = ui::IconButton(w, "PauseBtn", &screen, 0.5f, 0.5f, 0, 0, 120, "icon_pause.png", "Pause",
                                   [&manager] { manager.Pause(); });
    overlay.SetActive(false);
    play.Object().SetActive(false);
    pause.Object().SetActive(false);

    // The slider spans the bottom edge, whichever way the screen is held, its
    // touch area as high as any control's. The renderer draws its track and
    // knob; the handle object carries the scale the manager gives it (2
    // while the clip drives the slider, 1 while held).
    GameObject& bar =
        ui::Box(w, "VideoSlider", &screen, 0.5f, 1, 0, -6 - ui::kMinTouch / 2, 800, ui::kMinTouch);
    UiRect& barRect = *bar.GetComponent<UiRect>();
    barRect.anchorMinX = 0;
    barRect.anchorMaxX = 1;
    barRect.offsetMinX = 80;
    barRect.offsetMaxX = -80;
    auto& slider = bar.AddComponent<Slider>();
    bar.AddComponent<ControlDescription>().label = "Where in the clip";
    bar.AddComponent<SeekSliderGrip>().videoScreen = &manager;
    GameObject& handle = ui::Box(w, "SliderHandle", &bar, 0, 0.5f, 0, 0, 20, 20);

    ui::IconButton(w, "Home", &screen, 0, 0, ui::kMargin + 44, ui::kMargin + 44, ui::kTouch, "icon_home.png",
                   "Back to the menu", [&manager] { manager.GoToMenu(); });

    GameObject& failed = ui::Card(w, "ClipFailed", nullptr, 0.5f, 0.5f, 0, 0, 480, 300);
    ui::Text(w, "ClipFailedText", &ui::Box(w, "ClipFailedTextBox", &failed, 0.5f, 0, 0, 90, 440, 120),
             "This device cannot play the clip.", ui::kBodySize, false);
    ui::MakeButton(w, "ClipFailedBack", &failed, 0.5f, 1, 0, -70, 320, ui::kTouch, "Back to the menu",
                   ui::Style::Primary, [&manager] { manager.GoToMenu(); });
    failed.SetActive(false);
    manager.failedNotice = &failed;

    manager.playControl = &play.Object();
    manager.pauseControl = &pause.Object();
    manager.overlay = &overlay;
    manager.seekSlider = &slider;
    manager.screen = &screen;
    manager.sliderHandle = &handle;
}

} // namespace velkoda
