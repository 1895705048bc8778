#pragma once
// The controller of the online table "Anline". On each phone it connects to
// the room's records, shows both players, and drives the game: the turn
// exchange with the game server and the other phone, the presence check, and
// the end of the game when the room disappears.
//
// Its operations are split by concern:
//   AnlineManager.cpp          start-up, the room record listener, room gone, DelRoom
//   AnlineManagerTurns.cpp     symbol choice, throw, turn change, forced turn change
//   AnlineManagerPresence.cpp  the presence check on the room status record
#include "online/GameServerClient.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Ui.h"
#include "platform/engine/World.h"
#include "platform/net/Database.h"
#include "protocol/Envelope.h"
#include "protocol/RoomRecords.h"
#include "protocol/TimeText.h"
#include "settings/OnlineRoomControl.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velkoda {

class ObjectContainer;
class ButtonHandler;
class CustomButton;
class QuiltoOnlineMethodAdjuster;

class AnlineManager : public Behaviour<AnlineManager>, public OnlineRoomControl {
  public:
    Image* Player1 = nullptr;
    Image* Player2 = nullptr;
    Label* Player1Name = nullptr;
    Label* Player2Name = nullptr;
    Animator* MatchMakingAnimation = nullptr; // "Runit"
    std::vector<std::string> MaleImages, FemaleImages;
    ObjectContainer* Details = nullptr;
    ButtonHandler* buttonHandler = nullptr;
    std::string reference;       // "RoomCode/<code>": the room record
    std::string Onlinereference; // "Status/<code>": the room status record
    GameObject* RoomDeletedAnimation = nullptr;
    CustomButton* QuiltoCustomButton = nullptr;
    QuiltoOnlineMethodAdjuster* quiltoOnlineMethodAdjuster = nullptr;
    GameObject* ClientQuiltoButton = nullptr;
    // "Connection lost — reconnecting…", and the pass-turn control, which is
    // not offered while a throw is presented.
    GameObject* ConnectionLost = nullptr;
    GameObject* PassTurnControl = nullptr;
    std::string password; // the envelope password (a setting)
    int OnlineAdmin = 1;
    std::shared_ptr<online::GameServerCall> FacebookLogin; // the throw request in flight
    online::DataSender dataSender;
    bool CheckController = false;
    int Number = 0;
    int PreviousRandomValue = 0;
    std::shared_ptr<online::GameServerCall> FacebookLogin2; // the turn change request in flight
    online::Encryptor encryptor;
    online::Loader loader;
    online::DataHandler dataHandler;
    int Adjuster = 0;

    // Platform services and settings, given by the scene set-up.
    net::Database* database = nullptr;
    net::Auth* auth = nullptr;
    net::HttpClient* http = nullptr;
    std::string gameServerUrl;
    ClockSource clock = &TimeText::SystemNow; // the phone's UTC clock

    void Start() override;
    void Update() override;
    void EndOfFrame() override;
    void OnDestroy() override;

    // How long the table waits for a lost connection to come back before it
    // gives the game up and returns to the menu.
    static constexpr double kReconnectSeconds = 20;
    static constexpr const char* kConnectionLostNotice = "The connection to the game's server was lost";

    // The end of the game.
    void DelRoom() override; // the settings panel's back control
    void PlayRoomDeletedAnimation();

    // The turn exchange (controls).
    // A tap on the table or the throw control: the throw on this phone's
    // turn, the red opponent screen on the other player's.
    void TableTapped();
    void ReadyButton();
    void OnlineButton();
    void ChangeTurn();
    std::string MakeDataPerfect(int Nam) const;

    // The presence check (a control).
    void CheckStatus();
    void ShowOfflineStatus(bool boooool, int Integer);

    // The room record listener and the status listener.
    void HandleValueChanged(const net::DbSnapshot& s);
    void HandleValueChanged2(const net::DbSnapshot& s);

    std::string EncryptString(const std::string& plainText) const;
    std::string DecryptString(const std::string& cipherText) const;

  private:
    Routine BubbleSoundTimer();
    Routine ConnectionLostTimer();
    Routine UserTask(std::string RoomCode, int Turn, bool ChangeTurn);
    Routine UserTask2(std::string RoomCode, int Turn, bool ChangeTurn, bool ForcedChangeTurn);
    void Checker();
    void ThrowNotIssued();
    void DataHandlerChecker(const std::string& Nam, const std::string& time1);
    void ChangeQuiltoButtonTurnForcefully();
    void DateHandlerFromNet(const std::string& Data);
    Routine StatusCheckTimer();
    void StatusChecker(const std::optional<std::string>& time1, const std::optional<std::string>& time2);
    void WriteRecord(const std::string& path, const std::string& plainJson);
    std::string RoomCode() const;
    int Turn() const;
    bool HoldsThrow() const;

    std::shared_ptr<online::Envelope> envelope_; // shared: the client keeps a reference
    std::shared_ptr<online::GameServerClient> client_;
    std::vector<std::shared_ptr<net::DbSubscription>> subscriptions_;
    RoutineHandle roomGoneRoutine_, connectionLostRoutine_;
};

} // namespace velkoda
