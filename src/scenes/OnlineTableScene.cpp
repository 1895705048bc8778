// "Anline": the online table. The local table's set-up (table, camera,
// launch points, cover, controls) with six scene dice that the recorded
// throws move, both players' cards, the symbol choice of the chooser, the
// thrower's symbol display, the waiting panel, the opponent-turn indicator,
// the pass-turn control, the settings panel with its back control, and the
// room-closed notice.
#include "common/CrossSceneRecord.h"
#include "online/OnlineTableController.h"
#include "platform/engine/Rigidbody.h"
#include "platform/engine/Scene3D.h"
#include "scenes/Scenes.h"
#include "scenes/TablePanels.h"
#include "scenes/TableSetup.h"
#include "scenes/UiKit.h"
#include "table/OnlineSymbolDisplays.h"
#include "table/RecordedThrows.h"
#include "table/SymbolButtons.h"
#include "table/SymbolNames.h"
#include "table/SymbolPicture.h"
#include "table/TableFraming.h"
#include "table/ThrowControlLook.h"
#include "table/ThrowController.h"
#include "table/TurnChangeCue.h"

#include <algorithm>

namespace velkoda {

namespace {

// The online table's bands, in canvas units. Above the table: the top bar
// and the status line (whose place the matched notice takes for a moment),
// and under them the row of the turn banner and the connection notice.
// Below the table: the row of the players' cards with the throw control or
// Ready between them, and over it the symbol row, where the chooser picks
// and the thrower sees the symbol picked. The camera frames the table
// between the two, so nothing the table shows in any state lies over a die.
constexpr float kBannerRowY = 198, kBannerRowHeight = 52;
constexpr float kSymbolRowY = -241, kSymbolRowHeight = 132; // centre from the bottom
constexpr float kTableTop = kBannerRowY + kBannerRowHeight / 2 + 8;
// The status line between the back and settings controls; a long name takes two lines.
constexpr float kStatusWidth = 340;
constexpr float kTableBottom = -kSymbolRowY + kSymbolRowHeight / 2 + 8;

std::string Symbol(int i) {
    return "symbols/symbol" + std::to_string(i + 1) + ".png";
}

// Six symbol pictures under one parent, one shown at a time.
SymbolPicture& SymbolDisplay(World& w, const std::string& name, GameObject* parent, float ax, float ay,
                             float cx, float cy, float size) {
    GameObject& holder = ui::Box(w, name, parent, ax, ay, cx, cy, size, size);
    GameObject& pictures = ui::FillBox(w, name + " Pictures", &holder);
    auto& sel = holder.AddComponent<SymbolPicture>();
    for (int i = 0; i < 6; ++i) {
        GameObject& p = ui::FillBox(w, name + " " + std::to_string(i + 1), &pictures);
        ui::AddImage(p, Symbol(i));
        p.SetActive(false);
        sel.symbolImages.push_back(&p);
    }
    pictures.SetActive(false);
    return sel;
}

std::shared_ptr<AnimatorController> MatchMaking() {
    auto c = std::make_shared<AnimatorController>();
    c->entry = "Hidden";
    c->states["Hidden"] = AnimationClip{
        "Hidden", 0, false, {{"MatchedText", AnimationTrack::Property::Active, {{0, {}, {}, 0}}}}, {}};
    c->states["Matched"] =
        AnimationClip{"Matched",
                      2.5f,
                      false,
                      {{"MatchedText", AnimationTrack::Property::Active, {{0, {}, {}, 1}, {2.5f, {}, {}, 0}}},
                       {"",
                        AnimationTrack::Property::UiAlpha,
                        {{0, {}, {}, 0}, {0.3f, {}, {}, 1}, {2.2f, {}, {}, 1}, {2.5f, {}, {}, 0}}}},
                      {}};
    c->transitions.push_back({"Hidden", "Matched", {{"Runit", AnimatorCondition::Op::IsTrue, 0}}, false});
    c->boolDefaults["Runit"] = false;
    return c;
}

// A player's picture and name in a bottom corner, clear of the throw
// control between them and of the dice, which come to rest up the table;
// `tag` under the name says whose card it is ("you").
GameObject& PlayerCard(World& w, const std::string& prefix, float ax, float cx, Label*& name, Image*& picture,
                       const std::string& tag) {
    GameObject& card = ui::Card(w, prefix + "Card", nullptr, ax, 1, cx, -76, 178, 84);
    GameObject& pic = ui::Box(w, prefix + "Picture", &card, 0, 0.5f, 44, 0, 72, 72);
    picture = &ui::AddImage(pic, "");
    picture->raycastTarget = true;
    if (!tag.empty())
        ui::Text(w, prefix + "Tag", &ui::Box(w, prefix + "TagBox", &card, 0, 0.5f, 130, 20, 88, 28), tag,
                 ui::kSmallSize, false, ui::colors::kMuted, TextAlign::Left);
    name = &ui::Text(w, prefix + "Name",
                     &ui::Box(w, prefix + "NameBox", &card, 0, 0.5f, 130, tag.empty() ? 0 : -12, 88, 36), "",
                     ui::kSmallSize, true, ui::colors::kText, TextAlign::Left);
    return card;
}

// The six dice a recorded throw moves, below their animated parent.
struct RecordedDice {
    GameObject* parent = nullptr;
    std::array<GameObject*, 6> dice{};
};

RecordedDice AddRecordedDice(World& w, const GameContext& ctx) {
    RecordedDice out;
    // The recorded throws move these six dice below the animated parent.
    GameObject& quiltoParent = w.CreateObject("QuiltoParent");
    auto& recorded = quiltoParent.AddComponent<Animator>();
    recorded.controller = MakeRecordedThrowController(ctx.recordings);
    for (int i = 0; i < 6; ++i) {
        // Real dice that the recording moves: kinematic, so they follow the
        // clip and still knock.
        GameObject& d = scenes::BuildDie(w, "Dice " + std::to_string(i + 1));
        d.GetComponent<Rigidbody>()->isKinematic = true;
        out.dice[static_cast<std::size_t>(i)] = &d;
    }

    out.parent = &quiltoParent;
    return out;
}

// The throw controller and the online table's controller on one object, with
// the settings and services they use, and the two players' cards.
OnlineTableController& AddControllers(World& w, const GameContext& ctx, const scenes::TableParts& parts,
                                      const RecordedDice& recorded) {
    GameObject& manager = w.CreateObject("GameManager");
    auto& throws = manager.AddComponent<ThrowController>();
    ConnectTableParts(throws, parts);
    throws.recordedDiceParent = recorded.parent;
    throws.sceneDice = recorded.dice;
    throws.throwControl = &parts.throwControl->Object().AddComponent<Image>();
    throws.throwControl->color = Color{1, 1, 1, 0};

    auto& table = manager.AddComponent<OnlineTableController>();
    table.throwController = &throws;
    table.malePictures = MalePictures();
    table.femalePictures = FemalePictures();
    table.envelopePassword = ctx.settings.envelopePassword;
    table.database = ctx.online.database;
    table.auth = ctx.online.auth;
    table.http = ctx.online.http;
    table.gameServerUrl = ctx.settings.gameServerUrl;

    // The players in the bottom corners: the opponent left, this phone's
    // player right (the controller seats the room's creator on the left).
    table.opponentCard = &PlayerCard(w, "Opponent", 0, 103, table.opponentName, table.opponentPicture, "");
    table.ownCard = &PlayerCard(w, "Me", 1, -103, table.ownName, table.ownPicture, "you");
    // The presence check behind the opponent's picture only writes the log: no stop for the keyboard.
    table.opponentPicture->Object().AddComponent<ControlDescription>().listed = false;
    // The throw hint of the local table means nothing here: an online throw
    // comes from the turn, not from any tap.
    parts.cover->SetActive(false);

    return table;
}

void BuildStatusLine(World& w, OnlineTableController& table, ThrowController& throws) {
    // The waiting panel and the opponent-turn indicator with its red screen;
    // the controller puts the other player's name into their texts.
    GameObject& waiting = ui::Card(w, "WaitingforOpponentOption", nullptr, 0.5f, 0, 0, 130, kStatusWidth, 60);
    table.waitingText = &ui::Text(w, "WaitingText", &waiting, "Waiting for a symbol…", ui::kSmallSize);
    table.waitingText->Object().GetComponent<UiRect>()->Fill(4);
    ui::Announce(waiting, {}, true);
    waiting.SetActive(false);
    throws.waitingForSymbol = &waiting;
    GameObject& opponentTurn = ui::Card(w, "OpponentTurn", nullptr, 0.5f, 0, 0, 130, kStatusWidth, 60);
    table.opponentTurnText =
        &ui::Text(w, "OpponentTurnText", &opponentTurn, "Your friend throws", ui::kSmallSize);
    ui::Announce(opponentTurn, {}, true);
    GameObject& red = ui::FillBox(w, "RedOpponentScreen", &opponentTurn);
    ui::AddImage(red, "", ui::colors::kWarning, 28);
    red.SetActive(false);
    throws.opponentTurnScreen = &red;
    opponentTurn.SetActive(false);
}

OnlineSymbolDisplays& BuildSymbolDisplays(World& w, GameObject& manager) {
    // The symbol display: the thrower's two displays and the highlight, the
    // chooser's frame, and the choice panel with its six symbols and Ready.
    auto& displays = manager.AddComponent<OnlineSymbolDisplays>();
    GameObject& highlight =
        ui::Card(w, "AdminQuiltoIconShow", nullptr, 0.5f, 1, 0, kSymbolRowY, 220, kSymbolRowHeight);
    highlight.GetComponent<Image>()->raycastTarget = false; // a display: taps go through to the table
    highlight.SetActive(false);
    displays.acceptedHighlight = &highlight;
    displays.throwerDisplays.push_back(
        &SymbolDisplay(w, "ChosenSymbolLarge", &highlight, 0.5f, 0.5f, 0, 0, 116));
    displays.throwerDisplays.push_back(
        &SymbolDisplay(w, "ChosenSymbol", nullptr, 1, 1, -70, kSymbolRowY, 88));
    displays.chooserFrame = &SymbolDisplay(w, "MyChoiceFrame", nullptr, 0, 1, 70, kSymbolRowY, 88);
    displays.chooserFrame->Object().SetActive(false);

    return displays;
}

void BuildSymbolChoice(World& w, OnlineTableController& table, ThrowController& throws,
                       OnlineSymbolDisplays& displays) {
    GameObject& choice =
        ui::Card(w, "ClientQuiltoButtonOption", nullptr, 0.5f, 1, 0, kSymbolRowY, 500, kSymbolRowHeight);
    table.choiceTitle =
        &ui::Text(w, "ChoiceTitle", &ui::Box(w, "ChoiceTitleBox", &choice, 0.5f, 0, 0, 24, 470, 34),
                  "Pick a symbol", ui::kSmallSize, true);
    ui::Announce(table.choiceTitle->Object(), {}, true);
    auto& symbols = choice.AddComponent<SymbolButtons>();
    for (int i = 0; i < 6; ++i) {
        std::string n = "Symbol " + std::to_string(i + 1);
        // Each symbol on a light tile, ready to be picked; the picked one's
        // tile (its unpressed overlay hidden) shows the accent colour.
        GameObject& b = ui::Box(w, n, &choice, 0, 0, 45 + 82.0f * static_cast<float>(i), 86, 74, 74);
        ui::AddImage(b, "", ui::colors::kPrimary, 16).raycastTarget = true;
        GameObject& overlay = ui::FillBox(w, n + " Unpressed", &b);
        ui::AddImage(overlay, "", Color::Rgba(236, 228, 214), 16);
        symbols.unpressedOverlays.push_back(&overlay);
        ui::AddImage(ui::FillBox(w, n + " Picture", &b, 7), Symbol(i));
        b.AddComponent<ControlDescription>().label = SymbolName(i + 1);
        std::string number = std::to_string(i + 1);
        b.AddComponent<Button>().AddListener([&symbols, number] { symbols.Press(number); });
    }
    // Ready takes the throw control's place between the cards: the chooser
    // has no throw control, and the primary action stays where the thumb is.
    // The panel's lower edge lies this far above the screen's; the throw
    // control's centre 90 above it.
    const float panelBottom = -kSymbolRowY - kSymbolRowHeight / 2;
    symbols.confirmControl =
        &ui::MakeButton(w, "Ready", &choice, 0.5f, 1, 0, panelBottom - 90, 150, 72, "Ready",
                        ui::Style::Primary, [&table] { table.ConfirmSymbol(); });
    choice.SetActive(false);
    displays.symbolChoice = &choice;
    throws.symbolDisplays = &displays;
    table.symbolDisplays = &displays;
    table.symbolButtons = &symbols;
    table.symbolChoice = &choice;
}

void BindThrowControls(World& w, const scenes::TableParts& parts, OnlineTableController& table,
                       ThrowController& throws, GameObject& manager) {
    // The throw: a tap asks the game server once; the throw itself starts
    // when the throw record arrives.
    Button* screen = parts.screenClick;
    ThrowController* h = &throws;
    OnlineTableController* m = &table;
    screen->AddListener([m] { m->TableTapped(); });
    parts.throwControl->AddListener([screen] { screen->Click(); });
    parts.sound->onValueChanged.push_back([h](bool) { h->ApplySoundToggle(); });
    parts.topView->AddListener([h] { h->ToggleTopView(); });

    Button& pass = ui::MakeButton(w, "ChangeTurn", nullptr, 1, 0, -180, 50, 170, ui::kMinTouch, "Pass turn",
                                  ui::Style::Plain, [m] { m->PassTurn(); });
    table.passTurnControl = &pass.Object();

    auto& throwLook = manager.AddComponent<ThrowControlLook>();
    throwLook.table = &throws;
    throwLook.control = &parts.throwControl->Object();
}

void BuildTurnBanner(World& w, OnlineTableController& table, ThrowController& throws,
                     OnlineSymbolDisplays& displays, GameObject& manager) {
    OnlineTableController* m = &table;
    // Whose turn it is, for a moment at each change, under the status line.
    GameObject& banner = ui::Card(w, "TurnBanner", nullptr, 0.5f, 0, 0, kBannerRowY, 380, kBannerRowHeight);
    banner.GetComponent<Image>()->raycastTarget = false;
    auto& cue = manager.AddComponent<TurnChangeCue>();
    cue.table = &throws;
    cue.displays = &displays;
    cue.opponentName = table.opponentName;
    cue.banner = &banner;
    cue.bannerText = &ui::Text(w, "TurnBannerText", &banner, "", ui::kBodySize, true);
    ui::Announce(banner, {}, true);
    banner.SetActive(false);
    table.opponentPicture->Object().AddComponent<Button>().AddListener([m] { m->CheckPresence(); });

    // In the status line's place while it shows: the room has both players.
    GameObject& matched = ui::Card(w, "MatchMaking", nullptr, 0.5f, 0, 0, 130, 300, 60);
    Image& matchedCard = *matched.GetComponent<Image>();
    matchedCard.raycastTarget = false;
    matchedCard.color.a = 1; // the status line under it does not show through
    ui::Announce(ui::Text(w, "MatchedText", &matched, "Matched! Have fun", ui::kSmallSize, true).Object());
    auto& mm = matched.AddComponent<Animator>();
    mm.controller = MatchMaking();
    table.matchAnimation = &mm;
}

void BuildRoomNotices(World& w, OnlineTableController& table) {
    GameObject& gone = ui::Card(w, "RoomDeletedAnimation", nullptr, 0.5f, 0.5f, 0, 0, 460, 140);
    table.roomGoneText =
        &ui::Text(w, "RoomDeletedText", &gone, "The room has closed", ui::kTitleSize * 0.8f, true);
    ui::Announce(gone, {}, true);
    gone.SetActive(false);
    table.roomGoneNotice = &gone;

    GameObject& lost = ui::Card(w, "ConnectionLost", nullptr, 0.5f, 0, 0, kBannerRowY, 500, kBannerRowHeight);
    ui::Text(w, "ConnectionLostText", &lost, "Connection lost — reconnecting…", ui::kSmallSize, true,
             ui::colors::kWarningText);
    ui::Announce(lost);
    lost.SetActive(false);
    table.connectionLost = &lost;
}

// "Leave the game?": over everything, taking every tap, until the player answers.
void BuildLeaveQuestion(World& w, OnlineTableController& table) {
    OnlineTableController* m = &table;
    GameObject& question = ui::FillBox(w, "LeaveQuestion", nullptr);
    ui::AddImage(question, "", Color{0, 0, 0, 0.55f}).raycastTarget = true;
    GameObject& card = ui::Card(w, "LeaveCard", &question, 0.5f, 0.5f, 0, 0, 492, 330);
    card.GetComponent<Image>()->color.a = 0.98f; // the table does not show through the question
    ui::Text(w, "LeaveTitle", &ui::Box(w, "LeaveTitleBox", &card, 0.5f, 0, 0, 52, 440, 50), "Leave the game?",
             ui::kTitleSize * 0.8f, true);
    table.leaveQuestionText =
        &ui::Text(w, "LeaveText", &ui::Box(w, "LeaveTextBox", &card, 0.5f, 0, 0, 122, 440, 72), "",
                  ui::kSmallSize, false, ui::colors::kText);
    ui::MakeButton(w, "LeaveRoom", &card, 0.5f, 1, -110, -66, 200, ui::kTouch, "Leave", ui::Style::Warning,
                   [m] { m->ConfirmLeave(); });
    ui::MakeButton(w, "StayInRoom", &card, 0.5f, 1, 110, -66, 200, ui::kTouch, "Stay", ui::Style::Secondary,
                   [m] { m->StayAtTable(); });
    ui::Announce(question, {}, false);
    question.SetActive(false);
    table.leaveQuestion = &question;
}
} // namespace

void BuildOnlineTableScene(World& w, const GameContext& ctx) {
    scenes::TableParts parts = scenes::BuildTable(w);
    const RecordedDice recorded = AddRecordedDice(w, ctx);
    OnlineTableController& table = AddControllers(w, ctx, parts, recorded);
    ThrowController& throws = *table.throwController;
    GameObject& manager = table.Object();
    BuildStatusLine(w, table, throws);
    OnlineSymbolDisplays& displays = BuildSymbolDisplays(w, manager);
    BuildSymbolChoice(w, table, throws, displays);
    BindThrowControls(w, parts, table, throws, manager);
    BuildTurnBanner(w, table, throws, displays, manager);
    // The settings panel with the theme and the back control, which ends the
    // room for both phones through CloseRoom.
    scenes::AddSettingsPanel(w, manager, true);

    BuildRoomNotices(w, table);
    BuildLeaveQuestion(w, table);
    parts.title->text = "The online table.";

    if (auto* bound = parts.camera->GetComponent<TableFraming>()) {
        bound->topInset = std::max(bound->topInset, kTableTop);
        bound->bottomInset = std::max(bound->bottomInset, kTableBottom);
    }
    ui::UprightCover(w);
}

} // namespace velkoda
