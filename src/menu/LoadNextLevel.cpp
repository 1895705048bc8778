// The menu's start, its back steps, local play, links, toasts and the update
// panel. Room creation and joining are in LoadNextLevelRooms.cpp.
#include "menu/LoadNextLevel.h"

#include "common/NumberText.h"
#include "common/ObjectContainer.h"
#include "common/ProfileText.h"
#include "common/RoomCode.h"
#include "menu/SkoorBit.h"
#include "platform/engine/Files.h"

namespace velkoda {

namespace {
void SetActive(GameObject* o, bool on) {
    if (o) o->SetActive(on);
}
} // namespace

void LoadNextLevel::Start() {
    World& w = GetWorld();
    // The envelope: the key from the password, the all-zero iv.
    envelope_.emplace(password);

    // The container: the survivor of an earlier visit when it carries a mode.
    ObjectContainer* own = objectContainer;
    objectContainer = ChooseMenuContainer(w, own);
    auto tagged = w.FindGameObjectsWithTag(ObjectContainer::kName);
    for (std::size_t i = 0; i < tagged.size(); ++i)
        if (objectContainer && tagged[i] == &objectContainer->Object())
            ObjectContainerIndex = static_cast<int>(i);

    // The version checker lives on the object the splash keeps.
    if (GameObject* o = w.FindWithTag("SkoorBitObject")) SkoorBitObject = o->GetComponent<SkoorBit>();

    // The profile: its picture and name on every profile image and label.
    MyInfo = w.Prefs().GetString("ACInfo");
    ProfileView p = ReadProfile(MyInfo);
    static const std::string kNoPicture;
    const std::string& picture = ProfilePicture(p, MenImages, WomenImages, kNoPicture);
    for (Image* img : ProfileImage)
        if (img) img->sprite = picture;
    for (Label* l : MyAccountNameTextList)
        if (l) l->text = p.name;

    // Online play only when the phone reports a network.
    if (IsInternetAvailable()) {
        reference = "RoomCode";
        SetActive(OnlineBtn, true);
        CleanUpLeftRooms();
    } else {
        SetActive(OnlineBtn, false);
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
    Checking = SkoorBitObject ? SkoorBitObject->Checking : 0;
    if (Checking == 0) versionRoutine_ = StartRoutine(VersionTimer());

    // The stored settings are written, and the store and coin panel shows.
    w.Prefs().Save();
    SetActive(StoreAndCoinItem, true);

    // Why the last online table ended, when it did not end by itself.
    if (objectContainer && !objectContainer->LeaveNotice.empty()) {
        ShowLobbyNotice(objectContainer->LeaveNotice);
        objectContainer->LeaveNotice.clear();
    }
}

void LoadNextLevel::CleanUpLeftRooms() {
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

void LoadNextLevel::SetPanel(const char* parameter, int value) {
    if (OnlineAskPanel) OnlineAskPanel->SetInteger(parameter, value);
}

void LoadNextLevel::Update() {
    if (GetWorld().GetInput().GetKeyDown(Key::Back)) ShowMainScreen();
}

void LoadNextLevel::EndOfFrame() {
    if (Timer) {
        Timer = false;
        RoomCodeInvalid();
    }
}

void LoadNextLevel::OnDestroy() {
    // The listeners call into this component: they go with the menu.
    for (auto& s : subscriptions_)
        if (s) s->Cancel();
    subscriptions_.clear();
    if (createdListen_) createdListen_->Cancel();
}

void LoadNextLevel::LoadLocalGame() {
    PlayBubbleSound();
    if (objectContainer) objectContainer->MyType = "Lawkal";
    GetWorld().LoadScene("Lawkal");
}

void LoadNextLevel::LoadAnlineGame() {
    PlayBubbleSound();
    ShowToastMessage("Coming Soon...");
}

void LoadNextLevel::ShowMainScreen() {
    PlayBubbleSound();
    if (Time == 2) {
        SetPanel("OnlinePanelAnimation", 1);
        Time = 1;
        SetActive(StoreAndCoinItem, false);
    } else if (Time == 1) {
        SetPanel("ShowStartingAniamtion", 1);
        SetPanel("OnlinePanelAnimation", 0);
        Time = 0;
        SetActive(StoreAndCoinItem, true);
    } else {
        ++click;
        StartRoutine(ClickTime());
        SetActive(StoreAndCoinItem, false);
        if (click >= 2) GetWorld().Quit();
    }
}

Routine LoadNextLevel::ClickTime() {
    co_await WaitSeconds(0.5);
    click = 0;
}

void LoadNextLevel::ChangeAccountSettings() {
    GetWorld().LoadScene("Account");
}

void LoadNextLevel::ShowOnlineTutorial() {
    GetWorld().LoadScene("OnlineVideo Tutorial");
}

void LoadNextLevel::ShowToastMessage(const std::string& text) {
    if (ToastText) ToastText->text = text;
    if (toastRoutine_) StopRoutine(toastRoutine_);
    toastRoutine_ = StartRoutine(ToastTimer());
}

Routine LoadNextLevel::ToastTimer() {
    SetActive(ToastObject, true);
    co_await WaitSecondsRealtime(1.0); // a toast is not paused with the game
    SetActive(ToastObject, false);
}

void LoadNextLevel::PlayBubbleSound() {
    if (bubbleStarted_) {
        StopRoutine(BubbleSoundRoutine);
        SetActive(BubbleSound, false);
    }
    bubbleStarted_ = true;
    BubbleSoundRoutine = StartRoutine(BubbleSoundTimer());
}

Routine LoadNextLevel::BubbleSoundTimer() {
    SetActive(BubbleSound, true);
    co_await WaitSeconds(2);
    SetActive(BubbleSound, false);
}

// --- the update panel -----------------------------------------------------

Routine LoadNextLevel::VersionTimer() {
    while (true) {
        co_await WaitSeconds(0.1);
        if (SkoorBitObject && SkoorBitObject->Checking != 0) {
            Checking = SkoorBitObject->Checking;
            co_return;
        }
    }
}

void LoadNextLevel::SetupforVersionCheck() {
    SetActive(OnlineBtn, false);
    if (PlayBtn) PlayBtn->Object().SetActive(false);
    UpdateMenu();
}

void LoadNextLevel::UpdateMenu() {
    // A panel closed before opens afresh, not straight into its closing look;
    // one reopened while it is still closing stays open.
    if (UpdatePanelRoutine) StopRoutine(UpdatePanelRoutine);
    if (UpdateMenuObject)
        if (auto* a = UpdateMenuObject->GetComponent<Animator>()) a->SetBool("Close Update", false);
    SetActive(UpdateMenuObject, true);
}

void LoadNextLevel::CloseUpdateMenu() {
    if (UpdatePanelRoutine) StopRoutine(UpdatePanelRoutine);
    if (UpdateMenuObject)
        if (auto* a = UpdateMenuObject->GetComponent<Animator>()) a->SetBool("Close Update", true);
    UpdatePanelRoutine = StartRoutine(CloseUpdatePanel());
}

Routine LoadNextLevel::CloseUpdatePanel() {
    co_await WaitSeconds(0.25);
    SetActive(OnlineBtn, true);
    if (PlayBtn) PlayBtn->Object().SetActive(true);
    SetActive(UpdateMenuObject, false);
}

void LoadNextLevel::UpdateApp() {
    GetWorld().GetDevice().OpenUrl(storePageLink);
}

} // namespace velkoda
