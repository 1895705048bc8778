// Start-up of the online table, the room record listener, and the end of a
// game: the back control deletes the room, and both phones leave when the
// room record disappears (deleted by either phone, or by the database once a
// phone's connection ended).
#include "online/AnlineManager.h"

#include "common/ObjectContainer.h"
#include "common/ProfileText.h"
#include "common/RoomCode.h"
#include "platform/engine/Files.h"
#include "platform/engine/Log.h"
#include "protocol/RecordReaders.h"
#include "table/ButtonHandler.h"

namespace velkoda {

void AnlineManager::Start() {
    World& w = GetWorld();
    // The cross-scene record from the menu: the room code, this phone's role, both profiles.
    if (GameObject* o = w.Find(ObjectContainer::kName)) Details = o->GetComponent<ObjectContainer>();
    if (!Details) return; // the table cannot run without its room
    envelope_ = std::make_shared<online::Envelope>(password);
    if (http) client_ = std::make_shared<online::GameServerClient>(*http, *envelope_, gameServerUrl, auth);

    // The room record: the service deletes it when this phone goes away, and
    // its listener hears of the other phone's writes.
    // Without a room code the path would be every room at once: such a table
    // never touches the database and goes back to the menu.
    reference = "RoomCode/" + Details->RoomCode;
    if (Details->RoomCode.empty()) {
        database = nullptr;
        PlayRoomDeletedAnimation();
    }
    if (database) {
        database->OnDisconnectSet(reference, "null");
        subscriptions_.push_back(
            database->Listen(reference, [this](const net::DbSnapshot& s) { HandleValueChanged(s); }));
    }

    // The table needs a signed-in phone; without one the game ends. The user
    // id stays out of the log, as every secret-like value does.
    auto user = auth ? auth->CurrentUser() : std::nullopt;
    if (user)
        Log::Info("User ALready Exists");
    else
        w.Quit();

    // The room status record, where each phone marks that it is still at the table.
    Onlinereference = "Status/" + Details->RoomCode;
    if (database)
        subscriptions_.push_back(
            database->Listen(Onlinereference, [this](const net::DbSnapshot& s) { HandleValueChanged2(s); }));

    // Both players' pictures and names, and this phone's role for the throw controller.
    if (buttonHandler) buttonHandler->MyState = Details->Type;
    static const std::string kNoPicture;
    ProfileView me = ReadProfile(Details->MyProfile);
    ProfileView other = ReadProfile(Details->OpponentProfile);
    if (Player1) Player1->sprite = ProfilePicture(me, MaleImages, FemaleImages, kNoPicture);
    if (Player2) Player2->sprite = ProfilePicture(other, MaleImages, FemaleImages, kNoPicture);
    if (Player1Name) Player1Name->text = me.name;
    if (Player2Name) Player2Name->text = other.name;

    // The match-making animation starts.
    if (MatchMakingAnimation) MatchMakingAnimation->SetBool("Runit", true);

    // The room goes on the list the next menu start cleans up.
    const std::string list = w.DataPath(kRoomCodeListFile);
    if (FileExists(list)) WriteTextFile(list, ReadTextFile(list).value_or("") + "," + Details->RoomCode);

    // Player 2 chooses first: its symbol choice control shows.
    if (Details->Type == 2 && ClientQuiltoButton) ClientQuiltoButton->SetActive(true);
}

// The connection is watched every frame: the player is told at once when it
// goes, the notice goes when it comes back, and after kReconnectSeconds
// without it the game is given up.
void AnlineManager::Update() {
    if (!database || roomGoneRoutine_) return;
    const bool up = database->Connected();
    if (!up && !connectionLostRoutine_) connectionLostRoutine_ = StartRoutine(ConnectionLostTimer());
    if (up && connectionLostRoutine_) {
        StopRoutine(connectionLostRoutine_);
        if (ConnectionLost) ConnectionLost->SetActive(false);
    }
}

// At the end of the frame, after the routines: the frame in which a
// presentation starts or ends already shows the pass-turn control right.
void AnlineManager::EndOfFrame() {
    if (PassTurnControl && buttonHandler) PassTurnControl->SetActive(buttonHandler->Performer() == 1);
}

Routine AnlineManager::ConnectionLostTimer() {
    if (ConnectionLost) ConnectionLost->SetActive(true);
    co_await WaitSecondsRealtime(kReconnectSeconds);
    if (ConnectionLost) ConnectionLost->SetActive(false);
    if (Details) Details->LeaveNotice = kConnectionLostNotice;
    // The room is over for this phone: the delete goes out when the link is back
    // (the service has usually removed the room already).
    if (database) database->SetRawJson(reference, "null");
    GetWorld().LoadScene("MainScene");
}

void AnlineManager::OnDestroy() {
    for (auto& s : subscriptions_)
        if (s) s->Cancel();
    subscriptions_.clear();
}

std::string AnlineManager::EncryptString(const std::string& plainText) const {
    return envelope_ ? envelope_->EncryptString(plainText) : std::string(online::Envelope::kFailure);
}

std::string AnlineManager::DecryptString(const std::string& cipherText) const {
    return envelope_ ? envelope_->DecryptString(cipherText) : std::string(online::Envelope::kFailure);
}

void AnlineManager::WriteRecord(const std::string& path, const std::string& plainJson) {
    if (database && envelope_) database->SetRawJson(path, online::WrapRecord(*envelope_, plainJson));
}

std::string AnlineManager::RoomCode() const {
    return Details ? Details->RoomCode : std::string();
}
int AnlineManager::Turn() const {
    return Details ? Details->Type : 0;
}

void AnlineManager::HandleValueChanged(const net::DbSnapshot& s) {
    if (!s.ok || !envelope_) return;
    if (s.childrenCount == 0) {
        PlayRoomDeletedAnimation();
        return;
    }
    online::OnlineRecord r = online::ReadOnlineRecord(true, online::OpenRecord(*envelope_, s.valueJson));
    switch (r.kind) {
    case online::OnlineRecordKind::SymbolChoice:
        if (r.choice) DataHandlerChecker(r.choice->symbol, r.choice->timeText);
        break;
    case online::OnlineRecordKind::Throw:
        // The turn passes to the player who did not throw; both phones play
        // the recording the number selects.
        if (buttonHandler) buttonHandler->OnlineAdmin = r.CurrentTurn == 1 ? 2 : 1;
        OnlineAdmin = r.CurrentTurn;
        Number = r.NumbeToSend + 51;
        if (buttonHandler) {
            buttonHandler->number = Number;
            buttonHandler->ButtonClicked();
        }
        if (!CheckController) {
            Checker();
            Log::Info("CurrentTurn Check Start");
        }
        CheckController = false;
        break;
    case online::OnlineRecordKind::Turn:
        if (buttonHandler) buttonHandler->OnlineAdmin = r.CurrentTurn;
        OnlineAdmin = r.CurrentTurn;
        // During a presentation the refresh waits for its end, which
        // refreshes the controls anyway: both phones then agree on the roles.
        if (r.forced && !(buttonHandler && buttonHandler->Performer() == 0))
            ChangeQuiltoButtonTurnForcefully();
        Log::Info("Button State Changing:  Make Admin to " + std::to_string(OnlineAdmin));
        break;
    case online::OnlineRecordKind::RoomGone:
    case online::OnlineRecordKind::Ignored:
        break;
    }
}

void AnlineManager::DelRoom() {
    if (database) database->SetRawJson(reference, "null");
}

void AnlineManager::PlayRoomDeletedAnimation() {
    Log::Info("Room Deleted Animation Called");
    if (connectionLostRoutine_) StopRoutine(connectionLostRoutine_);
    if (ConnectionLost) ConnectionLost->SetActive(false);
    if (database) database->SetRawJson(reference, "null");
    // One way out: a second "gone" notice while leaving changes nothing.
    if (!roomGoneRoutine_) roomGoneRoutine_ = StartRoutine(BubbleSoundTimer());
}

Routine AnlineManager::BubbleSoundTimer() {
    if (RoomDeletedAnimation) RoomDeletedAnimation->SetActive(true);
    co_await WaitSeconds(2);
    GetWorld().LoadScene("MainScene");
}

} // namespace velkoda
