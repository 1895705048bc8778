// The menu's start, its back steps, local play, links, toasts and the update
// panel. Room creation and joining are in MainMenuRooms.cpp.
#include "menu/MainMenu.h"
#include "common/SceneNames.h"

#include "common/CrossSceneRecord.h"
#include "common/Invitation.h"
#include "common/NumberText.h"
#include "common/ProfileText.h"
#include "common/RoomCode.h"
#include "menu/VersionCheck.h"
#include "platform/engine/Files.h"
#include "settings/RoomCodeSharing.h"

namespace velkoda {

void MainMenu::Start() {
    CheckWiring("MainMenu", {{"menuPanels", menuPanels},
                             {"record", record},
                             {"roomCodeText", roomCodeText},
                             {"enteredCode", enteredCode},
                             {"sharing", sharing},
                             {"onlineControl", onlineControl},
                             {"offlineNote", offlineNote},
                             {"clickSound", clickSound},
                             {"invalidCodeNotice", invalidCodeNotice},
                             {"updatePanel", updatePanel},
                             {"playControl", playControl},
                             {"popup", popup},
                             {"storeItems", storeItems},
                             {"toast", toast},
                             {"toastText", toastText},
                             {"lobbyNotice", lobbyNotice},
                             {"lobbyNoticeText", lobbyNoticeText},
                             {"createFailed", createFailed},
                             {"roomCodeField", roomCodeField}});
    World& w = GetWorld();
    // The envelope: the key from the password, the all-zero iv.
    envelope_.emplace(envelopePassword);

    // The container: the survivor of an earlier visit when it carries a mode.
    CrossSceneRecord* own = record;
    record = ChooseMenuRecord(w, own);
    auto tagged = w.FindGameObjectsWithTag(CrossSceneRecord::kName);
    for (std::size_t i = 0; i < tagged.size(); ++i)
        if (record && tagged[i] == &record->Object()) recordIndex = static_cast<int>(i);

    // The version checker lives on the object the splash keeps.
    if (GameObject* o = w.FindWithTag("SkoorBitObject")) versionCheck = o->GetComponent<VersionCheck>();

    // The profile: its picture and name on every profile image and label.
    profileText = w.Prefs().GetString("ACInfo");
    ProfileView p = ReadProfile(profileText);
    static const std::string kNoPicture;
    const std::string& picture = ProfilePicture(p, malePictures, femalePictures, kNoPicture);
    for (Image* img : profilePictures)
        if (img) img->sprite = picture;
    for (Label* l : profileNames)
        if (l) l->text = p.name;
    // The friend this phone invites is told whose room it is.
    if (sharing) sharing->inviterName = p.name;

    // Online play only when the phone reports a network.
    offeredOnline_ = IsInternetAvailable();
    if (offeredOnline_) {
        roomsPath = "RoomCode";
        SetActive(onlineControl, true);
        CleanUpLeftRooms();
    } else {
        SetActive(onlineControl, false);
    }

    // The opening animation: from the splash (2) or from a table (1).
    if (w.Prefs().HasKey("StartPack")) {
        int v = w.Prefs().GetInt("StartPack");
        if (v == 1 || v == 2)
            SetPanel("ShowStartingAniamtion", v);
        else
            w.Quit();
    } else {
        SetPanel("ShowStartingAniamtion", 2);
    }

    // The version check's outcome, polled until it is there.
    versionOutcome = versionCheck ? versionCheck->outcome : 0;
    if (versionOutcome == 0) versionRoutine_ = StartRoutine(PollVersionCheck());

    // The stored settings are written, and the store and coin panel shows.
    w.Prefs().Save();
    SetActive(storeItems, true);

    // Why the last online table ended, when it did not end by itself.
    if (record && !record->leaveNotice.empty()) {
        ShowLobbyNotice(record->leaveNotice);
        record->leaveNotice.clear();
    }

    // A start-up invitation waits for a menu that can go online.
    if (invitation && invitation->Pending() && IsInternetAvailable()) {
        const std::string inviter = invitation->Inviter();
        OpenInvitation(invitation->Take(), inviter);
    }
}

void MainMenu::CleanUpLeftRooms() {
    World& w = GetWorld();
    const std::string path = w.DataPath(kRoomCodeListFile);
    if (!FileExists(path)) {
        WriteTextFile(path, "");
        return;
    }
    std::string text = ReadTextFile(path).value_or("");
    // A list without a comma is one item; ReadRoomCodeList skips what is not a code.
    if (database)
        for (const std::string& code : ReadRoomCodeList(text))
            database->SetRawJson(RoomPath(code), "null");
    WriteTextFile(path, "");
}

void MainMenu::SetPanel(const char* parameter, int value) {
    if (menuPanels) menuPanels->SetInteger(parameter, value);
}

void MainMenu::Update() {
    if (GetWorld().GetInput().GetKeyDown(Key::Back)) Back();
    if (std::string forward = GetWorld().GetDevice().TakeForwardRequest(); !forward.empty())
        OpenForwardScreen(forward);
    FollowNetwork();
    SetActive(offlineNote, onlineControl && !onlineControl->ActiveSelf() && !UpdatePanelOpen());
    ReportScreen();
}

void MainMenu::FollowNetwork() {
    const bool online = IsInternetAvailable();
    if (online == offeredOnline_) return;
    offeredOnline_ = online;
    // While the update panel is open it keeps the control hidden; its closing
    // shows it again.
    if (!UpdatePanelOpen()) SetActive(onlineControl, online);
    if (online && roomsPath.empty()) {
        roomsPath = "RoomCode";
        CleanUpLeftRooms();
    }
}

bool MainMenu::UpdatePanelOpen() const {
    return updatePanel && updatePanel->ActiveSelf() && !updatePanelRoutine;
}

void MainMenu::ReportScreen() {
    int depth = openPanel;
    std::string screen = openPanel == 0 ? scene::kMenu : openPanel == 1 ? "OnlineChoice" : "RoomPanel";
    if (UpdatePanelOpen()) {
        ++depth;
        screen = "UpdatePanel";
    }
    GetWorld().SetNavigationStep(depth, screen);
}

void MainMenu::OpenForwardScreen(const std::string& screen) {
    if (UpdatePanelOpen()) return;
    if (screen == scene::kLocalTable)
        PlayLocal();
    else if (screen == scene::kTutorialVideo)
        ShowTutorialVideo();
    else if (screen == scene::kProfile)
        EditProfile();
    else if (screen == "OnlineChoice" && openPanel == 0 && onlineControl && onlineControl->ActiveSelf())
        ShowOnlineChoice();
}

void MainMenu::EndOfFrame() {
    if (invalidCodePending) {
        invalidCodePending = false;
        ShowInvalidCode();
    }
}

void MainMenu::OnDestroy() {
    // The listeners call into this component: they go with the menu.
    for (auto& s : subscriptions_)
        if (s) s->Cancel();
    subscriptions_.clear();
    if (createdListen_) createdListen_->Cancel();
}

void MainMenu::PlayLocal() {
    PlayClickSound();
    if (record) record->mode = mode::kLocal;
    GetWorld().LoadScene(scene::kLocalTable);
}

void MainMenu::OpenOnlineChoice() {
    PlayClickSound();
    ShowToast("Coming Soon...");
}

void MainMenu::ShowOnlineChoice() {
    SetPanel("OnlinePanelAnimation", 1);
    openPanel = 1;
}

void MainMenu::Back() {
    PlayClickSound();
    if (UpdatePanelOpen()) {
        CloseUpdatePanel();
    } else if (openPanel == 2) {
        SetPanel("OnlinePanelAnimation", 1);
        openPanel = 1;
        SetActive(storeItems, false);
    } else if (openPanel == 1) {
        SetPanel("ShowStartingAniamtion", 1);
        SetPanel("OnlinePanelAnimation", 0);
        openPanel = 0;
        SetActive(storeItems, true);
    } else {
        ++backPresses;
        StartRoutine(BackPressWindow());
        SetActive(storeItems, false);
        // Where the app cannot quit (a browser tab), back from here leaves
        // the page by the browser's own doing.
        if (backPresses >= 2 && GetWorld().GetDevice().CanQuit()) GetWorld().Quit();
    }
}

Routine MainMenu::BackPressWindow() {
    co_await WaitSeconds(0.5);
    backPresses = 0;
}

void MainMenu::EditProfile() {
    GetWorld().LoadScene(scene::kProfile);
}

void MainMenu::ShowTutorialVideo() {
    GetWorld().LoadScene(scene::kTutorialVideo);
}

void MainMenu::ShowToast(const std::string& text) {
    if (toastText) toastText->text = text;
    if (toastRoutine_) StopRoutine(toastRoutine_);
    toastRoutine_ = StartRoutine(ToastTimer());
}

Routine MainMenu::ToastTimer() {
    SetActive(toast, true);
    co_await WaitSecondsRealtime(1.0); // a toast is not paused with the game
    SetActive(toast, false);
}

void MainMenu::PlayClickSound() {
    if (clickSoundStarted_) {
        StopRoutine(clickSoundRoutine);
        SetActive(clickSound, false);
    }
    clickSoundStarted_ = true;
    clickSoundRoutine = StartRoutine(ClickSoundTimer());
}

Routine MainMenu::ClickSoundTimer() {
    SetActive(clickSound, true);
    co_await WaitSeconds(2);
    SetActive(clickSound, false);
}

// --- the update panel -----------------------------------------------------

Routine MainMenu::PollVersionCheck() {
    while (true) {
        co_await WaitSeconds(0.1);
        if (versionCheck && versionCheck->outcome != 0) {
            versionOutcome = versionCheck->outcome;
            co_return;
        }
    }
}

void MainMenu::OfferUpdateWhenOlder() {
    SetActive(onlineControl, false);
    if (playControl) playControl->Object().SetActive(false);
    ShowUpdatePanel();
}

void MainMenu::ShowUpdatePanel() {
    // A panel closed before opens afresh, not straight into its closing look;
    // one reopened while it is still closing stays open.
    if (updatePanelRoutine) StopRoutine(updatePanelRoutine);
    if (updatePanel)
        if (auto* a = updatePanel->GetComponent<Animator>()) a->SetBool("Close Update", false);
    SetActive(updatePanel, true);
}

void MainMenu::CloseUpdatePanel() {
    if (updatePanelRoutine) StopRoutine(updatePanelRoutine);
    if (updatePanel)
        if (auto* a = updatePanel->GetComponent<Animator>()) a->SetBool("Close Update", true);
    updatePanelRoutine = StartRoutine(CloseUpdatePanelLater());
}

Routine MainMenu::CloseUpdatePanelLater() {
    co_await WaitSeconds(0.25);
    SetActive(onlineControl, true);
    if (playControl) playControl->Object().SetActive(true);
    SetActive(updatePanel, false);
}

void MainMenu::OpenStorePage() {
    Device& device = GetWorld().GetDevice();
    if (device.UpdatesByReload())
        device.Reload();
    else
        device.OpenUrl(storePageLink);
}

} // namespace velkoda
