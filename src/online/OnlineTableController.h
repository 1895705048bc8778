#pragma once
// The controller of the online table "Anline". On each phone it connects to
// the room's records, shows both players, and drives the game: the turn
// exchange with the game server and the other phone, the presence check, and
// the end of the game when the room disappears.
//
// Its operations are split by concern:
//   OnlineTableController.cpp  start-up, the room record listener, room gone, CloseRoom
//   OnlineTableTurns.cpp       symbol choice, throw, turn change, forced turn change
//   OnlineTablePresence.cpp    the presence check on the room status record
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

class CrossSceneRecord;
class ThrowController;
class SymbolButtons;
class OnlineSymbolDisplays;

class OnlineTableController : public Behaviour<OnlineTableController>, public OnlineRoomControl {
  public:
    Image* ownPicture = nullptr;
    Image* opponentPicture = nullptr;
    Label* ownName = nullptr;
    Label* opponentName = nullptr;
    Animator* matchAnimation = nullptr; // "Runit"
    std::vector<std::string> malePictures, femalePictures;
    CrossSceneRecord* record = nullptr;
    ThrowController* throwController = nullptr;
    std::string roomPath;   // "RoomCode/<code>": the room record
    std::string statusPath; // "Status/<code>": the room status record
    GameObject* roomGoneNotice = nullptr;
    SymbolButtons* symbolButtons = nullptr;
    OnlineSymbolDisplays* symbolDisplays = nullptr;
    GameObject* symbolChoice = nullptr;
    // "Connection lost — reconnecting…", and the pass-turn control, which is
    // not offered while a throw is presented.
    GameObject* connectionLost = nullptr;
    GameObject* passTurnControl = nullptr;
    // The texts that name the other player: the thrower's wait for the
    // symbol, the chooser's wait for the throw and what to do, and why the
    // room closed.
    Label* waitingText = nullptr;
    Label* opponentTurnText = nullptr;
    Label* choiceTitle = nullptr;
    Label* roomGoneText = nullptr;
    // The players' cards: the room's creator on the left, on both phones.
    GameObject* ownCard = nullptr;
    GameObject* opponentCard = nullptr;
    // "Leave the game?": the back control asks before the room closes for both.
    GameObject* leaveQuestion = nullptr;
    Label* leaveQuestionText = nullptr;
    std::string envelopePassword; // the envelope password (a setting)
    int thrower = 1;
    std::shared_ptr<online::GameServerCall> throwCall; // the throw request in flight
    online::ThrowRecord throwRecord;
    bool threwHere = false;
    int throwNumber = 0;
    std::shared_ptr<online::GameServerCall> turnChangeCall; // the turn change request in flight
    online::SealedRecord sealedRecord;
    online::TurnRecord turnRecord;
    online::SymbolChoiceRecord symbolChoiceRecord;
    int serverClockMismatches = 0;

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
    void CloseRoom() override; // the settings panel's back control: asks first
    bool AskBeforeLeaving() override;
    void ConfirmLeave();         // "Leave": the room closes for both phones
    void StayAtTable() override; // "Stay"
    bool AskingToLeave() const override { return leaveQuestion && leaveQuestion->ActiveSelf(); }
    void LeaveGoneRoom();
    // The other player's name as this table shows it ("Your friend" without one).
    std::string OpponentName() const;

    // The turn exchange (controls).
    // A tap on the table or the throw control: the throw on this phone's
    // turn, the red opponent screen on the other player's.
    void TableTapped();
    void ConfirmSymbol();
    void RequestThrow();
    void PassTurn();
    std::string SymbolChoiceText(int symbol) const;

    // The presence check (a control).
    void CheckPresence();
    void ReportPresence(bool /*unused*/, int outcome);

    // The room record listener and the status listener.
    void OnRoomRecord(const net::DbSnapshot& s);
    void OnStatusRecord(const net::DbSnapshot& s);

    std::string Seal(const std::string& plainText) const;
    std::string Open(const std::string& cipherText) const;

  private:
    Routine RoomGoneTimer();
    Routine ConnectionLostTimer();
    Routine ThrowRequest(std::string roomCode, int player, bool turnChange);
    Routine TurnChangeRequest(std::string roomCode, int player, bool turnChange, bool forced);
    void AskTurnChange();
    void ThrowNotIssued();
    void AcceptSymbolChoice(const std::string& symbolText, const std::string& timeText);
    void RefreshAfterForcedChange();
    void CompareServerClock(const std::string& stamp);
    Routine PresenceCheck();
    void ComparePresence(const std::optional<std::string>& player1Seen,
                         const std::optional<std::string>& player2Seen);
    void WriteRecord(const std::string& path, const std::string& plainJson);
    std::string RoomCode() const;
    int PlayerNumber() const;
    bool HoldsThrow() const;

    void NameTheOpponent();
    void SeatTheCards();
    std::shared_ptr<online::Envelope> envelope_; // shared: the client keeps a reference
    bool leftHere_ = false;                      // this phone's player chose to leave
    std::shared_ptr<online::GameServerClient> client_;
    std::vector<std::shared_ptr<net::DbSubscription>> subscriptions_;
    RoutineHandle roomGoneRoutine_, connectionLostRoutine_;
};

} // namespace velkoda
