#pragma once
// The main menu of "MainScene": the player's picture and name, the online
// control when the phone reports a network, the clean-up of rooms this phone
// left behind, the opening animation, the back steps with the double-press
// exit, local play, the account and video links, toasts, the update panel,
// and room creation and joining (MainMenuRooms.cpp). Online play comes and
// goes with the network while the menu is open. Each panel is a step of the
// platform's back navigation (a browser's history).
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

class CrossSceneRecord;
class VersionCheck;
class RoomCodeSharing;
class PopupMessage;
class PendingInvitation;

class MainMenu : public Behaviour<MainMenu> {
  public:
    std::vector<Image*> profilePictures;
    Animator* menuPanels = nullptr; // "ShowStartingAniamtion", "OnlinePanelAnimation"
    CrossSceneRecord* record = nullptr;
    std::vector<std::string> malePictures, femalePictures;
    Label* roomCodeText = nullptr;
    Label* enteredCode = nullptr;
    std::vector<Label*> profileNames;
    std::string profileText;
    RoomCodeSharing* sharing = nullptr;
    GameObject* onlineControl = nullptr;
    GameObject* offlineNote = nullptr; // in the online control's place while it is hidden
    GameObject* clickSound = nullptr;
    GameObject* invalidCodeNotice = nullptr;
    GameObject* updatePanel = nullptr; // carries an Animator with "Close Update"
    Image* playControl = nullptr;
    PopupMessage* popup = nullptr;
    int recordIndex = 0;
    VersionCheck* versionCheck = nullptr;
    GameObject* storeItems = nullptr;
    int openPanel = 0;     // 0 main screen, 1 online choice, 2 create or join panel
    int backPresses = 0;   // back presses on the main screen
    std::string roomsPath; // the "RoomCode" location, set when online
    online::OpeningRecord openingRecord;
    online::JoiningRecord joiningRecord;
    bool invalidCodePending = false; // the room-code-invalid flag
    RoutineHandle clickSoundRoutine, invalidCodeRoutine;
    int versionOutcome = 0;
    online::SealedRecord sealedRecord;
    std::string envelopePassword; // the envelope password (a setting)
    RoutineHandle updatePanelRoutine;

    // The toast overlay: a panel with a label, shown for a second.
    GameObject* toast = nullptr;
    Label* toastText = nullptr;
    // The lobby's notices (a full room, one's own room, a lost connection)
    // and the create panel's answer when the database does not reply.
    GameObject* lobbyNotice = nullptr;
    Label* lobbyNoticeText = nullptr;
    GameObject* createFailed = nullptr; // carries the retry control

    // Platform services and settings, given by the scene set-up.
    net::Database* database = nullptr;
    net::Reachability* reachability = nullptr;
    std::string databaseUrl;
    std::string storePageLink;
    // The room a start-up link named: the first menu with a network opens the
    // join panel on it. The code entry is filled through its field.
    PendingInvitation* invitation = nullptr;
    InputField* roomCodeField = nullptr;
    // On the join panel, for a friend who came by an invitation: who invited them.
    Label* invitedText = nullptr;

    void Start() override;
    void Update() override;
    void EndOfFrame() override;
    void OnDestroy() override;

    // Controls.
    void PlayLocal();
    void OpenOnlineChoice();
    // The online choice (create or join): one step from the main screen.
    void ShowOnlineChoice();
    void Back();
    void CreateRoom();
    void ShowJoinPanel();
    void Join();
    // The join panel with this code filled in, saying who invited the
    // player (`inviter`; empty: only that they were); a code no room could
    // have gets the invalid-code notice at once.
    void OpenInvitation(const std::string& code, const std::string& inviter = {});
    static std::string InvitedLine(const std::string& inviter);
    void OfferUpdateWhenOlder();
    void ShowUpdatePanel();
    void CloseUpdatePanel();
    // The update panel's main control: the store page, or where the app is a
    // page, a reload that takes the newest build.
    void OpenStorePage();
    void EditProfile();
    void ShowTutorialVideo();
    void ShowToast(const std::string& text);
    void PlayClickSound();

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
    // Online play offered while the phone reports a network, and the rooms
    // left behind cleaned up once one is there.
    void FollowNetwork();
    bool UpdatePanelOpen() const;
    // Tells the platform's back navigation which panel shows.
    void ReportScreen();
    // A forward navigation opens the screen it names again, as its control would.
    void OpenForwardScreen(const std::string& screen);
    void SetPanel(const char* parameter, int value);
    Routine CreateRoomRoutine();
    Routine JoinRoomRoutine(std::string typed);
    void OnCreatedRoomRecord(const net::DbSnapshot& s, const std::string& code);
    void OnJoinedRoomRecord(const net::DbSnapshot& s);
    void CloseCreatedRoom();
    Routine LobbyNoticeTimer();
    void ShowInvalidCode();
    Routine InvalidCodeTimer();
    Routine ClickSoundTimer();
    Routine BackPressWindow();
    Routine PollVersionCheck();
    Routine CloseUpdatePanelLater();
    Routine ToastTimer();
    std::string RoomPath(const std::string& code) const { return roomsPath + "/" + code; }

    std::optional<online::Envelope> envelope_; // the iv and key, made at start
    std::vector<std::shared_ptr<net::DbSubscription>> subscriptions_;
    RoutineHandle createRoutine_, joinRoutine_, toastRoutine_, versionRoutine_, noticeRoutine_;
    // The room this phone has open for a friend, and its listener: a new room
    // closes it, so no friend can land in a room nobody waits in.
    std::string createdCode_;
    std::shared_ptr<net::DbSubscription> createdListen_;
    bool clickSoundStarted_ = false;
    bool offeredOnline_ = false; // online play offered for the network
};

} // namespace velkoda
