// Start-up of the online table, the room record listener, and the end of a
// game: the back control deletes the room, and both phones leave when the
// room record disappears (deleted by either phone, or by the database once a
// phone's connection ended).
#include "online/OnlineTableController.h"
#include "common/SceneNames.h"

#include "common/CrossSceneRecord.h"
#include "common/ProfileText.h"
#include "common/RoomCode.h"
#include "platform/engine/Files.h"
#include "platform/engine/Log.h"
#include "protocol/RecordReaders.h"
#include "table/ThrowController.h"

namespace velkoda {

void OnlineTableController::Start() {
    CheckWiring("OnlineTableController", {{"ownPicture", ownPicture},
                                          {"opponentPicture", opponentPicture},
                                          {"ownName", ownName},
                                          {"opponentName", opponentName},
                                          {"matchAnimation", matchAnimation},
                                          {"throwController", throwController},
                                          {"roomGoneNotice", roomGoneNotice},
                                          {"symbolButtons", symbolButtons},
                                          {"symbolDisplays", symbolDisplays},
                                          {"symbolChoice", symbolChoice},
                                          {"connectionLost", connectionLost},
                                          {"passTurnControl", passTurnControl}});
    World& w = GetWorld();
    // The cross-scene record from the menu: the room code, this phone's role, both profiles.
    if (GameObject* o = w.Find(CrossSceneRecord::kName)) record = o->GetComponent<CrossSceneRecord>();
    if (!record) return; // the table cannot run without its room
    envelope_ = std::make_shared<online::Envelope>(envelopePassword);
    if (http) client_ = std::make_shared<online::GameServerClient>(*http, *envelope_, gameServerUrl, auth);

    // The room record: the service deletes it when this phone goes away, and
    // its listener hears of the other phone's writes.
    // Without a room code the path would be every room at once: such a table
    // never touches the database and goes back to the menu.
    roomPath = "RoomCode/" + record->roomCode;
    if (record->roomCode.empty()) {
        database = nullptr;
        LeaveGoneRoom();
    }
    if (database) {
        database->OnDisconnectSet(roomPath, "null");
        subscriptions_.push_back(
            database->Listen(roomPath, [this](const net::DbSnapshot& s) { OnRoomRecord(s); }));
    }

    // The table needs a signed-in phone; without one the game ends. The user
    // id stays out of the log, as every secret-like value does.
    auto user = auth ? auth->CurrentUser() : std::nullopt;
    if (user)
        Log::Info("User ALready Exists");
    else
        w.Quit();

    // The room status record, where each phone marks that it is still at the table.
    statusPath = "Status/" + record->roomCode;
    if (database)
        subscriptions_.push_back(
            database->Listen(statusPath, [this](const net::DbSnapshot& s) { OnStatusRecord(s); }));

    // Both players' pictures and names, and this phone's role for the throw controller.
    if (throwController) throwController->myPlayer = record->playerNumber;
    static const std::string kNoPicture;
    ProfileView me = ReadProfile(record->ownProfile);
    ProfileView other = ReadProfile(record->opponentProfile);
    if (ownPicture) ownPicture->sprite = ProfilePicture(me, malePictures, femalePictures, kNoPicture);
    if (opponentPicture)
        opponentPicture->sprite = ProfilePicture(other, malePictures, femalePictures, kNoPicture);
    if (ownName) ownName->text = me.name;
    if (opponentName) opponentName->text = other.name;
    NameTheOpponent();
    SeatTheCards();

    // The match-making animation starts.
    if (matchAnimation) matchAnimation->SetBool("Runit", true);

    // The room goes on the list the next menu start cleans up.
    const std::string list = w.DataPath(kRoomCodeListFile);
    if (FileExists(list)) WriteTextFile(list, ReadTextFile(list).value_or("") + "," + record->roomCode);

    // Player 2 chooses first: its symbol choice control shows.
    if (record->playerNumber == 2 && symbolChoice) symbolChoice->SetActive(true);
}

// The connection is watched every frame: the player is told at once when it
// goes, the notice goes when it comes back, and after kReconnectSeconds
// without it the game is given up.
void OnlineTableController::Update() {
    if (!database || roomGoneRoutine_) return;
    const bool up = database->Connected();
    if (!up && !connectionLostRoutine_) connectionLostRoutine_ = StartRoutine(ConnectionLostTimer());
    if (up && connectionLostRoutine_) {
        StopRoutine(connectionLostRoutine_);
        SetActive(connectionLost, false);
    }
}

// At the end of the frame, after the routines: the frame in which a
// presentation starts or ends already shows the pass-turn control right.
void OnlineTableController::EndOfFrame() {
    if (passTurnControl && throwController) passTurnControl->SetActive(throwController->ControlsReady() == 1);
}

Routine OnlineTableController::ConnectionLostTimer() {
    SetActive(connectionLost, true);
    co_await WaitSecondsRealtime(kReconnectSeconds);
    SetActive(connectionLost, false);
    if (record) record->leaveNotice = kConnectionLostNotice;
    // The room is over for this phone: the delete goes out when the link is back
    // (the service has usually removed the room already).
    if (database) database->SetRawJson(roomPath, "null");
    GetWorld().LoadScene(scene::kMenu);
}

void OnlineTableController::OnDestroy() {
    for (auto& s : subscriptions_)
        if (s) s->Cancel();
    subscriptions_.clear();
}

std::string OnlineTableController::Seal(const std::string& plainText) const {
    return envelope_ ? envelope_->Seal(plainText) : std::string(online::Envelope::kFailure);
}

std::string OnlineTableController::Open(const std::string& cipherText) const {
    return envelope_ ? envelope_->Open(cipherText) : std::string(online::Envelope::kFailure);
}

void OnlineTableController::WriteRecord(const std::string& path, const std::string& plainJson) {
    if (database && envelope_) database->SetRawJson(path, online::WrapRecord(*envelope_, plainJson));
}

std::string OnlineTableController::RoomCode() const {
    return record ? record->roomCode : std::string();
}
int OnlineTableController::PlayerNumber() const {
    return record ? record->playerNumber : 0;
}

void OnlineTableController::OnRoomRecord(const net::DbSnapshot& s) {
    if (!s.ok || !envelope_) return;
    if (s.childrenCount == 0) {
        LeaveGoneRoom();
        return;
    }
    online::OnlineRecord r = online::ReadOnlineRecord(true, online::OpenRecord(*envelope_, s.valueJson));
    switch (r.kind) {
    case online::OnlineRecordKind::SymbolChoice:
        if (r.choice) AcceptSymbolChoice(r.choice->symbol, r.choice->timeText);
        break;
    case online::OnlineRecordKind::Throw:
        // The turn passes to the player who did not throw; both phones play
        // the recording the number selects.
        if (throwController) throwController->thrower = r.player == 1 ? 2 : 1;
        thrower = r.player;
        throwNumber = r.throwNumber + 51;
        if (throwController) {
            throwController->throwNumber = throwNumber;
            throwController->RequestThrow();
        }
        if (!threwHere) {
            AskTurnChange();
            Log::Info("CurrentTurn Check Start");
        }
        threwHere = false;
        break;
    case online::OnlineRecordKind::Turn:
        if (throwController) throwController->thrower = r.player;
        thrower = r.player;
        // During a presentation the refresh waits for its end, which
        // refreshes the controls anyway: both phones then agree on the roles.
        if (r.forced && !(throwController && throwController->ControlsReady() == 0))
            RefreshAfterForcedChange();
        Log::Info("Button State Changing:  Make Admin to " + std::to_string(thrower));
        break;
    case online::OnlineRecordKind::RoomGone:
    case online::OnlineRecordKind::Ignored:
        break;
    }
}

std::string OnlineTableController::OpponentName() const {
    const std::string name = opponentName ? opponentName->text : std::string();
    return name.empty() ? "Your friend" : name;
}

void OnlineTableController::NameTheOpponent() {
    const std::string name = OpponentName();
    if (waitingText) waitingText->text = "Waiting for " + name + " to pick a symbol";
    if (opponentTurnText) opponentTurnText->text = name + " throws";
    if (choiceTitle) choiceTitle->text = "Pick a symbol for " + name + ", then Ready";
    if (leaveQuestionText) leaveQuestionText->text = "The room closes, and " + name + " is told you left.";
}

// Both phones show the creator on the left and the friend on the right, so
// the two players see the table alike; the scene places this phone's card
// on the right.
void OnlineTableController::SeatTheCards() {
    if (PlayerNumber() != 1 || !ownCard || !opponentCard) return;
    auto* a = ownCard->GetComponent<UiRect>();
    auto* b = opponentCard->GetComponent<UiRect>();
    if (!a || !b) return;
    std::swap(a->anchorMinX, b->anchorMinX);
    std::swap(a->anchorMaxX, b->anchorMaxX);
    std::swap(a->offsetMinX, b->offsetMinX);
    std::swap(a->offsetMaxX, b->offsetMaxX);
}

void OnlineTableController::CloseRoom() {
    AskBeforeLeaving();
}

bool OnlineTableController::AskBeforeLeaving() {
    if (roomGoneRoutine_ || !leaveQuestion || leaveQuestion->ActiveSelf()) return false;
    leaveQuestion->SetActive(true);
    return true;
}

void OnlineTableController::StayAtTable() {
    SetActive(leaveQuestion, false);
}

void OnlineTableController::ConfirmLeave() {
    SetActive(leaveQuestion, false);
    leftHere_ = true;
    if (database) database->SetRawJson(roomPath, "null");
}

void OnlineTableController::LeaveGoneRoom() {
    Log::Info("Room Deleted Animation Called");
    // Why the room closed, as far as this phone can tell: its own player
    // left, its own connection went, or else the other player is gone (by
    // leaving, or by a connection the server saw end).
    const bool cut = connectionLostRoutine_.IsRunning();
    const std::string why = leftHere_ ? "You left the room"
                            : cut     ? "The connection was lost"
                                      : OpponentName() + " left the room";
    if (roomGoneText) roomGoneText->text = why;
    if (record && !record->roomCode.empty() && !leftHere_ && !roomGoneRoutine_)
        record->leaveNotice = why; // the menu says it again
    SetActive(leaveQuestion, false);
    if (connectionLostRoutine_) StopRoutine(connectionLostRoutine_);
    SetActive(connectionLost, false);
    if (database) database->SetRawJson(roomPath, "null");
    // One way out: a second "gone" notice while leaving changes nothing.
    if (!roomGoneRoutine_) roomGoneRoutine_ = StartRoutine(RoomGoneTimer());
}

Routine OnlineTableController::RoomGoneTimer() {
    SetActive(roomGoneNotice, true);
    co_await WaitSeconds(2);
    GetWorld().LoadScene(scene::kMenu);
}

} // namespace velkoda
