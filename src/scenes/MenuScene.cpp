// The main menu: the player's card at the top, the menu panels in the
// middle (main, online choice, create room, join room; one animator switches
// between them on "OnlinePanelAnimation"), and the overlays: the invalid-code
// notice, the update panel, the toast, the popup and the orientation cover.
#include "common/CrossSceneRecord.h"
#include "common/Invitation.h"
#include "common/SceneNames.h"
#include "menu/MainMenu.h"
#include "scenes/Scenes.h"
#include "scenes/UiKit.h"
#include "settings/PopupMessage.h"
#include "settings/RoomCodeSharing.h"

namespace velkoda {

namespace {
using Op = AnimatorCondition::Op;

// Builds a 0.25 second clip that leaves one panel of the list active. Each listed panel gets an
// Active key at time 0, 1 for the shown one and 0 for the rest: for "JoinRoomPanel" the other
// three get 0. The full list goes into each clip because a panel without a key would keep the
// state an earlier clip gave it.
AnimationClip ShowOnly(const std::string& state, const std::vector<std::string>& panels,
                       const std::string& shown) {
    AnimationClip c{state, 0.25f, false, {}, {}};
    for (const auto& p : panels)
        c.tracks.push_back({p, AnimationTrack::Property::Active, {{0, {}, {}, p == shown ? 1.0f : 0.0f}}});
    // The fade starts at 0.2 and not 0, so the new panel can be seen from the first frame.
    c.tracks.push_back({shown, AnimationTrack::Property::UiAlpha, {{0, {}, {}, 0.2f}, {0.25f, {}, {}, 1}}});
    return c;
}

// One state for each panel, chosen by the integer "OnlinePanelAnimation": 0 main, 1 online choice,
// 10 create, 20 join. The empty source name lets a transition start from any state, so a panel can
// be reached from whichever one is open. The panel names must match the objects the Build
// functions create, since the tracks find them by name.
std::shared_ptr<AnimatorController> PanelAnimation() {
    const std::vector<std::string> panels{"MainPanel", "OnlineChoice", "CreateRoomPanel", "JoinRoomPanel"};
    auto c = std::make_shared<AnimatorController>();
    c->entry = "Main";
    c->states["Main"] = ShowOnly("Main", panels, "MainPanel");
    c->states["Online"] = ShowOnly("Online", panels, "OnlineChoice");
    c->states["Create"] = ShowOnly("Create", panels, "CreateRoomPanel");
    c->states["Join"] = ShowOnly("Join", panels, "JoinRoomPanel");
    auto on = [](int v) { return std::vector<AnimatorCondition>{{"OnlinePanelAnimation", Op::Equals, v}}; };
    c->transitions.push_back({"", "Main", on(0), false});
    c->transitions.push_back({"", "Online", on(1), false});
    c->transitions.push_back({"", "Create", on(10), false});
    c->transitions.push_back({"", "Join", on(20), false});
    c->intDefaults["OnlinePanelAnimation"] = 0;
    c->intDefaults["ShowStartingAniamtion"] = 2;
    return c;
}

// Two states that follow the flag "Close Update": false opens, true closes, and either can follow
// the other. Tracks with an empty path act on the panel that carries the animator; the other acts
// on its child "UpdateCard", which grows from 0.9 to full size while the whole panel fades in.
std::shared_ptr<AnimatorController> UpdatePanelAnimation() {
    auto c = std::make_shared<AnimatorController>();
    c->entry = "Open";
    // Opening brings the alpha back too: a panel closed before would
    // otherwise open at the closing clip's last alpha, 0.
    c->states["Open"] = AnimationClip{
        "Open",
        0.2f,
        false,
        {{"UpdateCard", AnimationTrack::Property::LocalScale, {{0, {0.9f, 0.9f, 1}}, {0.2f, {1, 1, 1}}}},
         {"", AnimationTrack::Property::UiAlpha, {{0, {}, {}, 0}, {0.2f, {}, {}, 1}}}},
        {}};
    // Closing only fades: no track here makes the panel inactive, so at alpha 0 it is still an
    // active object that something else has to switch off.
    c->states["Close"] =
        AnimationClip{"Close",
                      0.25f,
                      false,
                      {{"", AnimationTrack::Property::UiAlpha, {{0, {}, {}, 1}, {0.25f, {}, {}, 0}}}},
                      {}};
    c->transitions.push_back({"Open", "Close", {{"Close Update", Op::IsTrue, 0}}, false});
    // Opened again in the same visit: back from the closed look.
    c->transitions.push_back({"Close", "Open", {{"Close Update", Op::IsFalse, 0}}, false});
    c->boolDefaults["Close Update"] = false;
    return c;
}

// A notice floats over the menu: opaque, so nothing behind shows through.
GameObject& Notice(World& w, const std::string& name, float ay, float cy, const std::string& text,
                   Color color = Color::Rgba(16, 13, 11, 250)) {
    // The notice starts inactive and is switched on when needed. The text may be empty where the
    // wording comes at run time; the label is a child, which callers fetch from the returned
    // object.
    GameObject& o = ui::Box(w, name, nullptr, 0.5f, ay, 0, cy, 460, 96);
    ui::AddImage(o, "", color, 24);
    ui::Text(w, name + " Text", &o, text, ui::kBodySize, true);
    ui::Announce(o, {}, true);
    o.SetActive(false);
    return o;
}

// The cross-scene record the menu places; its mode makes it the survivor.
CrossSceneRecord& PlaceRecord(World& w) {
    GameObject& containerObject = w.CreateObject(CrossSceneRecord::kName);
    containerObject.SetTag(CrossSceneRecord::kName);
    auto& container = containerObject.AddComponent<CrossSceneRecord>();
    container.mode = mode::kLocal;

    return container;
}

// The menu's controller and its sharing, with the settings they need.
MainMenu& AddMenu(World& w, const GameContext& ctx, CrossSceneRecord& container) {
    // Fills the menu and its sharing component from the context before any panel is built. The
    // online services are borrowed pointers, null in a run without them, and are passed on as they
    // are.
    GameObject& menu = w.CreateObject("Menu");
    auto& m = menu.AddComponent<MainMenu>();
    auto& share = menu.AddComponent<RoomCodeSharing>();
    m.record = &container;
    m.malePictures = MalePictures();
    m.femalePictures = FemalePictures();
    m.envelopePassword = ctx.settings.envelopePassword;
    m.database = ctx.online.database;
    m.reachability = ctx.online.reachability;
    m.databaseUrl = ctx.settings.databaseUrl;
    m.storePageLink = ctx.settings.storePageLink;
    m.sharing = &share;
    share.storePageLink = ctx.settings.storePageLink;
    // With no invitation site set, the site of the game server URL is used. The empty second
    // argument leaves the room code out, so this is just the start of a link.
    share.inviteLinkStart = InvitationLink(
        ctx.settings.inviteSite.empty() ? SiteOf(ctx.settings.gameServerUrl) : ctx.settings.inviteSite, "");
    // A borrowed pointer that may be null: the context's shared pointer has to keep the invitation
    // alive while the menu uses it.
    m.invitation = ctx.invitation.get();

    return m;
}

void BuildProfileCard(World& w, MainMenu& m) {
    // The player's card: picture and name; a tap opens the profile screen.
    GameObject& card = ui::Card(w, "ProfileCard", nullptr, 0.5f, 0, 0, 150, 492, 170);
    GameObject& avatar = ui::Box(w, "ProfilePicture", &card, 0, 0.5f, 100, 0, 130, 130);
    // Picture and name are added to lists, so the menu can fill several places that show them;
    // both are blank until then.
    m.profilePictures.push_back(&ui::AddImage(avatar, ""));
    Label& name = ui::Text(w, "ProfileName", &ui::Box(w, "ProfileNameBox", &card, 0, 0.5f, 300, -20, 240, 50),
                           "", ui::kTitleSize * 0.8f, true, ui::colors::kText, TextAlign::Left);
    m.profileNames.push_back(&name);
    // m is a reference, so [&m] reaches the component itself and not this function's parameter.
    // The callback stays valid after the return as long as the component lives; the other menu
    // buttons rely on the same.
    ui::MakeButton(w, "Account", &card, 0, 0.5f, 300, 36, 200, ui::kMinTouch, "Edit profile",
                   ui::Style::Plain, [&m] { m.EditProfile(); });

    GameObject& store = ui::Box(w, "StoreAndCoinItem", nullptr, 0.5f, 0, 0, 270, 300, 50);
    ui::Text(w, "StoreAndCoinText", &store, "Six dice. One table.", ui::kSmallSize, false,
             ui::colors::kMuted);
    store.SetActive(false);
    m.storeItems = &store;
}

// The four rows sit 105 apart, at 80, 185, 290 and 395 from the card's top. The second is shared
// by the online button and the offline note, and the menu gets both objects so that one can stand
// in for the other.
void BuildMainPanel(World& w, MainMenu& m, GameObject& panels) {
    GameObject& mainPanel = ui::Card(w, "MainPanel", &panels, 0.5f, 0.5f, 0, 120, 492, 470);
    Button& play = ui::MakeButton(w, "Play", &mainPanel, 0.5f, 0, 0, 80, 400, ui::kTouch,
                                  "Play on this phone", ui::Style::Primary, [&m] { m.PlayLocal(); });
    m.playControl = play.Object().GetComponent<Image>();
    Button& online = ui::MakeButton(w, "Online", &mainPanel, 0.5f, 0, 0, 185, 400, ui::kTouch, "Play online",
                                    ui::Style::Secondary, [&m] { m.ShowOnlineChoice(); });
    m.onlineControl = &online.Object();
    // In its place while the phone has no network, so the menu says why.
    GameObject& offline = ui::Box(w, "OfflineNote", &mainPanel, 0.5f, 0, 0, 185, 400, ui::kTouch);
    ui::Text(w, "OfflineNoteText", &offline, "Online play needs a network", ui::kBodySize * 0.8f, false,
             ui::colors::kMuted);
    ui::Announce(offline);
    offline.SetActive(false);
    m.offlineNote = &offline;
    ui::MakeButton(w, "HowToPlay", &mainPanel, 0.5f, 0, 0, 290, 400, ui::kTouch, "How to play",
                   ui::Style::Secondary, [&m] { m.ShowTutorialVideo(); });
    ui::MakeButton(w, "CheckUpdate", &mainPanel, 0.5f, 0, 0, 395, 400, ui::kTouch, "About this version",
                   ui::Style::Plain, [&m] { m.OfferUpdateWhenOlder(); });
    ui::Announce(mainPanel, "Menu");
}

void BuildOnlineChoice(World& w, MainMenu& m, GameObject& panels) {
    GameObject& choice = ui::Card(w, "OnlineChoice", &panels, 0.5f, 0.5f, 0, 120, 492, 400);
    ui::Text(w, "OnlineTitle", &ui::Box(w, "OnlineTitleBox", &choice, 0.5f, 0, 0, 56, 440, 60),
             "Play a friend", ui::kTitleSize * 0.8f, true);
    ui::MakeButton(w, "CreateRoom", &choice, 0.5f, 0, 0, 150, 400, ui::kTouch, "Create a room",
                   ui::Style::Primary, [&m] { m.CreateRoom(); });
    ui::MakeButton(w, "JoinRoom", &choice, 0.5f, 0, 0, 255, 400, ui::kTouch, "Join a room",
                   ui::Style::Primary, [&m] { m.ShowJoinPanel(); });
    // Anchor 1 with -56 measures up from the card's bottom edge, so Back sits at the same distance
    // in panels 400, 470 and 460 high.
    ui::MakeButton(w, "OnlineBack", &choice, 0.5f, 1, 0, -56, 240, 72, "Back", ui::Style::Plain,
                   [&m] { m.Back(); });
    ui::Announce(choice, "Play a friend: create a room, or join one");
}

void BuildCreatePanel(World& w, MainMenu& m, GameObject& panels) {
    // AddMenu has set m.sharing, which is dereferenced here, so the menu must be wired before this
    // panel is built.
    RoomCodeSharing& share = *m.sharing;
    GameObject& create = ui::Card(w, "CreateRoomPanel", &panels, 0.5f, 0.5f, 0, 120, 492, 470);
    ui::Text(w, "CreateTitle", &ui::Box(w, "CreateTitleBox", &create, 0.5f, 0, 0, 56, 440, 60),
             "Your room code", ui::kTitleSize * 0.8f, true);
    // The code in groups, for reading it out; a tap copies it where there is a clipboard.
    GameObject& codeBox = ui::Box(w, "MyCodeBox", &create, 0.5f, 0, 0, 140, 440, ui::kMinTouch);
    m.roomCodeText = &ui::Text(w, "MyCode", &codeBox, "", ui::kTitleSize * 1.1f, true, ui::colors::kPrimary);
    codeBox.AddComponent<Button>().AddListener([&share] { share.CopyCode(); });
    ui::Announce(create, "Your room code. Waiting for your friend to join.");
    ui::Announce(m.roomCodeText->Object(), {}, true); // the code, once it is drawn
    Button& whatsapp = ui::MakeButton(w, "ShareCode", &create, 0.5f, 0, 0, 240, 400, ui::kTouch,
                                      "Share the code", ui::Style::Secondary, [&share] { share.Share(); });
    share.shareControl = &whatsapp;
    ui::Text(w, "WaitingText", &ui::Box(w, "WaitingBox", &create, 0.5f, 0, 0, 320, 440, 50),
             "Waiting for your friend to join…", ui::kSmallSize, false, ui::colors::kMuted);
    ui::MakeButton(w, "CreateBack", &create, 0.5f, 1, 0, -56, 240, 72, "Back", ui::Style::Plain,
                   [&m] { m.Back(); });
    // When the database does not answer: the reason and a second try, over the code.
    GameObject& failed = ui::Box(w, "CreateFailed", &create, 0.5f, 0, 0, 180, 460, 200);
    // At 180 and 200 high the box spans 80 to 280, over the code at 140 and the middle of the
    // share button at 240. As a raycast target it also catches taps meant for them while the
    // failure shows.
    ui::AddImage(failed, "", ui::colors::kCard, 24).raycastTarget = true;
    ui::Text(w, "CreateFailedText", &ui::Box(w, "CreateFailedTextBox", &failed, 0.5f, 0, 0, 50, 440, 80),
             MainMenu::kNoAnswer, ui::kSmallSize, true, ui::colors::kWarningText);
    ui::Announce(failed, MainMenu::kNoAnswer);
    ui::MakeButton(w, "RetryCreate", &failed, 0.5f, 1, 0, -50, 300, 72, "Try again", ui::Style::Primary,
                   [&m] { m.CreateRoom(); });
    failed.SetActive(false);
    m.createFailed = &failed;
}

void BuildJoinPanel(World& w, MainMenu& m, GameObject& panels) {
    GameObject& join = ui::Card(w, "JoinRoomPanel", &panels, 0.5f, 0.5f, 0, 120, 492, 460);
    ui::Text(w, "JoinTitle", &ui::Box(w, "JoinTitleBox", &join, 0.5f, 0, 0, 50, 440, 56),
             "Enter the room code", ui::kTitleSize * 0.8f, true);
    ui::Announce(join, "Enter the room code");
    // A friend who came by an invitation is told so, and by whom.
    Label& invited =
        ui::Text(w, "InvitedText", &ui::Box(w, "InvitedTextBox", &join, 0.5f, 0, 0, 102, 440, 40), "",
                 ui::kSmallSize, true, ui::colors::kPrimary);
    ui::Announce(invited.Object(), {}, true);
    invited.Object().SetActive(false);
    m.invitedText = &invited;
    InputField& code = ui::MakeInput(w, "RoomCodeInput", &join, 0.5f, 0, 0, 176, 420, ui::kTouch, "Room code",
                                     "EnteredRoomCode");
    // Typing is limited to digits, at most 11 of them, so Join does not have to expect letters
    // from the keyboard.
    code.content = InputField::Content::Digits;
    code.characterLimit = 11;
    // Submitting from the keyboard runs the same Join as the button below.
    code.onSubmit.push_back([&m] { m.Join(); });
    m.enteredCode = code.textLabel;
    m.roomCodeField = &code;
    ui::MakeButton(w, "Join", &join, 0.5f, 0, 0, 284, 400, ui::kTouch, "Join", ui::Style::Primary,
                   [&m] { m.Join(); });
    ui::MakeButton(w, "JoinBack", &join, 0.5f, 1, 0, -56, 240, 72, "Back", ui::Style::Plain,
                   [&m] { m.Back(); });
}

// The panels, switched by one animator.
void BuildMenuPanels(World& w, MainMenu& m) {
    GameObject& panels = ui::FillBox(w, "MenuPanels", nullptr);
    auto& panelAnim = panels.AddComponent<Animator>();
    panelAnim.controller = PanelAnimation();
    m.menuPanels = &panelAnim;

    // The four panels are built active; the animator's entry state "Main" then switches off the
    // other three through its Active keys. They must be children of this object under the names in
    // PanelAnimation.
    BuildMainPanel(w, m, panels);
    BuildOnlineChoice(w, m, panels);
    BuildCreatePanel(w, m, panels);
    BuildJoinPanel(w, m, panels);
}

// Overlays, topmost last: the notices, the update panel, the toast, the
// popup and the upright cover.
void BuildOverlays(World& w, const GameContext& ctx, MainMenu& m) {
    GameObject& menu = m.Object();
    RoomCodeSharing& share = *m.sharing;
    // Notices sit in the gap between the player's card and the panels, where
    // they cover no control of any panel.
    constexpr float kNoticeY = 300;
    // Positions are centres, so 96 high at 300 covers 252 to 348, clear of the player's card,
    // which ends at 150 + 85 = 235. The lobby notice and the popup use the same place, and the one
    // made last lies on top.
    m.invalidCodeNotice =
        &Notice(w, "RoomCodeInvalid", 0, kNoticeY, "No room has this code", ui::colors::kWarning);
    m.lobbyNotice = &Notice(w, "LobbyNotice", 0, kNoticeY, "", ui::colors::kWarning);
    // The true includes inactive objects in the search. Notice has already switched this one off,
    // so without it the list would be empty and front() invalid.
    m.lobbyNoticeText = m.lobbyNotice->GetComponentsInChildren<Label>(true).front();

    // The update panel dims the menu behind it and takes its taps.
    GameObject& update = ui::FillBox(w, "UpdatePanel", nullptr);
    ui::AddImage(update, "", Color{0, 0, 0, 0.55f}).raycastTarget = true;
    update.AddComponent<Animator>().controller = UpdatePanelAnimation();
    GameObject& updateCard = ui::Card(w, "UpdateCard", &update, 0.5f, 0.5f, 0, 0, 492, 360);
    updateCard.GetComponent<Image>()->color = Color::Rgba(16, 13, 11, 250); // nothing shows through
    // Where the game is a page, the newest build comes with a reload, not from a store.
    const bool page = w.GetDevice().UpdatesByReload();
    Label& updateText =
        ui::Text(w, "UpdateText", &ui::Box(w, "UpdateTextBox", &updateCard, 0.5f, 0, 0, 90, 440, 110),
                 "Velkoda " + ctx.appVersion +
                     (page ? "\nA reload brings the newest version."
                           : "\nA newer version may be waiting in the store."),
                 ui::kBodySize, false);
    ui::Announce(update, updateText.text);
    ui::MakeButton(w, "UpdateApp", &updateCard, 0.5f, 1, 0, -150, 400, ui::kTouch,
                   page ? "Load the newest version" : "Open the store", ui::Style::Primary,
                   [&m] { m.OpenStorePage(); });
    ui::MakeButton(w, "CloseUpdate", &updateCard, 0.5f, 1, 0, -56, 240, 72, "Close", ui::Style::Plain,
                   [&m] { m.CloseUpdatePanel(); });
    update.SetActive(false);
    m.updatePanel = &update;

    GameObject& toast = ui::Box(w, "Toast", nullptr, 0.5f, 1, 0, -120, 400, 64);
    ui::AddImage(toast, "", Color{0, 0, 0, 0.75f}, 20);
    m.toastText = &ui::Text(w, "ToastText", &toast, "", ui::kSmallSize);
    ui::Announce(toast, {}, true);
    toast.SetActive(false);
    m.toast = &toast;

    // The component sits on the menu object, not on the panel it shows, because that panel starts
    // inactive. The menu and the sharing use this one popup, so they also share its label.
    auto& popup = menu.AddComponent<PopupMessage>();
    GameObject& popupPanel = Notice(w, "PopupMessage", 0, kNoticeY, "");
    popup.panel = &popupPanel;
    popup.label = popupPanel.GetComponentsInChildren<Label>(true).front();
    share.popup = &popup;
    m.popup = &popup;
    ui::UprightCover(w);
}
} // namespace

// The order matters. The record comes first because the menu keeps a pointer to it; the menu comes
// before the panels because they store their objects in it and use its sharing; the overlays
// follow the panels because what is made later is drawn above.
void BuildMenuScene(World& w, const GameContext& ctx) {
    ui::UiCamera(w);
    ui::AddImage(ui::FillBox(w, "Backdrop", nullptr), "", ui::colors::kBackdrop);
    MainMenu& m = AddMenu(w, ctx, PlaceRecord(w));
    BuildProfileCard(w, m);
    BuildMenuPanels(w, m);
    BuildOverlays(w, ctx, m);
    m.clickSound = &ui::ClickSound(w, "BubbleSound");
}

} // namespace velkoda
