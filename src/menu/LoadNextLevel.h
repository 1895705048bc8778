#pragma once
// The main menu of "MainScene": the player's picture and name, the online
// control when the phone reports a network, the clean-up of rooms this phone
// left behind, the opening animation, the back steps with the double-press
// exit, local play, the account and video links, toasts, the update panel,
// and room creation and joining (LoadNextLevelRooms.cpp).
#include "platform/engine/Animator.h"
#include "platform/engine/Ui.h"
#include "platform/engine/World.h"
#include "platform/net/Database.h"
#include "protocol/Envelope.h"
#include "protocol/RoomRecords.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velkoda {

class ObjectContainer;
class SkoorBit;
class ShareToParticularApp;
class PopupMessage;

class LoadNextLevel : public Behaviour<LoadNextLevel> {
  public:
    std::string Type;
    std::vector<Image*> ProfileImage;
    Animator* OnlineAskPanel = nullptr; // "ShowStartingAniamtion", "OnlinePanelAnimation"
    ObjectContainer* objectContainer = nullptr;
    std::vector<std::string> MenImages, WomenImages;
    Label* MyCode = nullptr;
    Label* EntrRomCode = nullptr;
    std::vector<Label*> MyAccountNameTextList;
    std::string MyInfo;
    ShareToParticularApp* shareToParticularApp = nullptr;
    GameObject* OnlineBtn = nullptr;
    GameObject* BubbleSound = nullptr;
    GameObject* RoomCodeInvalidObj = nullptr;
    GameObject* UpdateMenuObject = nullptr; // carries an Animator with "Close Update"
    Image* PlayBtn = nullptr;
    PopupMessage* popupMessage = nullptr;
    int ObjectContainerIndex = 0;
    SkoorBit* SkoorBitObject = nullptr;
    GameObject* StoreAndCoinItem = nullptr;
    std::string TutorialData;
    int Time = 0;          // 0 main screen, 1 online choice, 2 create or join panel
    int click = 0;         // back presses on the main screen
    std::string reference; // the "RoomCode" location, set when online
    online::N1Class n1user;
    online::N2Class n2user;
    bool Timer = false; // the room-code-invalid flag
    RoutineHandle BubbleSoundRoutine, RoomCodeInvalidRoutine;
    int Checking = 0;
    online::Encryptor encryptor;
    std::string password; // the envelope password (a setting)
    RoutineHandle UpdatePanelRoutine;

    // The toast overlay: a panel with a label, shown for a second.
    GameObject* ToastObject = nullptr;
    Label* ToastText = nullptr;
    // The lobby's notices (a full room, one's own room, a lost connection)
    // and the create panel's answer when the database does not reply.
    GameObject* LobbyNotice = nullptr;
    Label* LobbyNoticeText = nullptr;
    GameObject* CreateFailed = nullptr; // carries the retry control

    // Platform services and settings, given by the scene set-up.
    net::Database* database = nullptr;
    net::Reachability* reachability = nullptr;
    std::string databaseUrl;
    std::string storePageLink;

    void Start() override;
    void Update() override;
    void EndOfFrame() override;
    void OnDestroy() override;

    // Controls.
    void LoadLocalGame();
    void LoadAnlineGame();
    void ShowMainScreen();
    void ShowCreateRoomPanel();
    void JoinRoomPanel();
    void CheckJoin();
    void SetupforVersionCheck();
    void UpdateMenu();
    void CloseUpdateMenu();
    void UpdateApp();
    void ChangeAccountSettings();
    void ShowOnlineTutorial();
    void ShowToastMessage(const std::string& text);
    void PlayBubbleSound();

    bool IsInternetAvailable() const { return reachability && reachability->IsInternetAvailable(); }

    // What the tests look at.
    const RoutineHandle& CreateRoutine() const { return createRoutine_; }
    std::size_t Subscriptions() const { return subscriptions_.size(); }

    // How often a drawn room code may turn out to be taken before creation
    // gives up (with codes from ten billion, a second draw is already rare).
    static constexpr int kRoomCodeAttempts = 8;
    // How long creating or joining waits for the database's answer.
    static constexpr double kAnswerSeconds = 10;
    static constexpr double kNoticeSeconds = 3;

    static constexpr const char* kRoomFull = "This room is full";
    static constexpr const char* kOwnRoom = "This is your own room: give its code to a friend";
    static constexpr const char* kNoAnswer = "The game's server does not answer. Try again";

    void ShowLobbyNotice(const std::string& text);

  private:
    void CleanUpLeftRooms();
    void SetPanel(const char* parameter, int value);
    Routine CreatwaRoomwa();
    Routine JonRomwa(std::string typed);
    void HandleValueChanged(const net::DbSnapshot& s, const std::string& code);
    void HandleValueChanged2(const net::DbSnapshot& s);
    void CloseCreatedRoom();
    Routine LobbyNoticeTimer();
    void RoomCodeInvalid();
    Routine RoomCodeInvalidTimer();
    Routine BubbleSoundTimer();
    Routine ClickTime();
    Routine VersionTimer();
    Routine CloseUpdatePanel();
    Routine ToastTimer();
    std::string RoomPath(const std::string& code) const { return reference + "/" + code; }

    std::optional<online::Envelope> envelope_; // the iv and key, made at start
    std::vector<std::shared_ptr<net::DbSubscription>> subscriptions_;
    RoutineHandle createRoutine_, joinRoutine_, toastRoutine_, versionRoutine_, noticeRoutine_;
    // The room this phone has open for a friend, and its listener: a new room
    // closes it, so no friend can land in a room nobody waits in.
    std::string createdCode_;
    std::shared_ptr<net::DbSubscription> createdListen_;
    bool bubbleStarted_ = false;
};

} // namespace velkoda
